#pragma once
// The main window's event handler: dispatches the window's events to the parts that own them.

#include "platform/ui/window.h"

class MainWindowHandler : public ui::WindowHandler {
public:
    void onCreate() override;
    void onPaint(ui::Painter& painter) override;
    void onClose() override;
    void onCommand(ui::ControlId id, ui::Command command) override;
    void onAppMessage(unsigned message) override;
};
