#pragma once

// A texture atlas of the Spine layer, read from an atlas file through the Spine file reader.
//
// The text holds pages; each page starts with its image file name on the first non-empty line after a
// blank line (or at the start), followed by "key: value" lines of the page; every other line without a
// colon names a region of the current page, and the "key: value" lines after it belong to that region.
// Only names and raw property texts are kept: images are loaded by the engine's texture loading.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace spine {

struct AtlasRegion {
    std::string name;
    std::map<std::string, std::string> properties;  // key -> value text, trimmed
};

struct AtlasPage {
    std::string name;  // image file name, relative to the atlas folder
    std::map<std::string, std::string> properties;
    std::vector<AtlasRegion> regions;
};

class Atlas {
public:
    /// Reads and parses an atlas file; null when the file reader gives nothing (the load fails).
    static std::unique_ptr<Atlas> createFromFile(const char* path);
    /// Parses atlas text; `folder` is the atlas's folder, kept for image paths.
    static std::unique_ptr<Atlas> create(const char* text, int length, const std::string& folder);

    const std::vector<AtlasPage>& getPages() const { return _pages; }
    const std::string& getFolder() const { return _folder; }
    /// The region of that name on any page; null when none.
    const AtlasRegion* findRegion(const std::string& name) const;

private:
    std::vector<AtlasPage> _pages;
    std::string _folder;
};

}  // namespace spine
