#include "shell/process_start.h"

#include "foundation/log.h"
#include "platform/system/instance_lock.h"

int gf_processStart()
{
    if (!gf_acquireInstanceLock("Local\\$Morvane$"))
        return -1;
    gf_openLog();
    gf_closeLog();
    return 0;
}
