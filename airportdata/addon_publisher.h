#pragma once
// Who made an add-on airport: the simulator's own airport packages ("simaddon"), a publisher of
// the database's publisher groups, or "unknown"; worked out from a BGL file's path and, when the
// path says nothing, from the manifest.json of the simulator package that holds the file. The
// reasoning goes to the scan log.
//
// Threads: scan workers, always under the scan's linkMutex (one detection at a time); reads the
// database's publishers only.

#include <cstdint>
#include <string>

struct PublisherInfo {
    std::string publisher = "unknown";
    // The manifest's texts when a manifest was read, else empty.
    std::string manufacturer;
    std::string creator;
    std::string title;
};

struct ManifestInfo {
    std::string manufacturer; // empty when missing or null
    std::string creator;
    std::string title;
    bool found = false; // a manifest was found and read
};

// The manifest that a package file is not read beyond.
inline constexpr std::uintmax_t maxManifestBytes = 1024 * 1024;

PublisherInfo gf_publisherOfAddon(const std::string& bglPath);

// The manifest of the package that holds the file: the one in the Community package folder
// (...\Community\PACKAGE) when that folder has one, otherwise the first readable one of the
// folders that hold the file, from its own folder up to the root. Any failure on the way is
// reported to the scan log and gives a manifest not found.
ManifestInfo gf_searchManifest(const std::string& bglPath);
