/*
 * Splits atlas text into lines and builds pages and regions from them: a blank line closes the
 * current page, the next non-empty line opens a new one, and later lines either name a region or
 * set a property. createFromFile reads the file through the Spine file reader and passes its
 * folder to create, and findRegion then searches the parsed pages.
 */
#include "spine/SpineAtlas.h"

#include "spine/SpineExtension.h"

namespace spine {

namespace {

// An all-whitespace or empty text gives an empty string.
std::string trim(const std::string& text) {
    const char* spaces = " \t\r\n";
    const size_t first = text.find_first_not_of(spaces);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

// Everything before the last '/' or '\', for example "a/b.atlas" gives "a"; a path without a
// separator gives an empty folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::unique_ptr<Atlas> Atlas::createFromFile(const char* path) {
    int length = 0;
    char* content = spReadFile(path, &length);
    if (content == nullptr) return nullptr;
    std::unique_ptr<Atlas> atlas = create(content, length, folderOf(path));
    // The reader's buffer came from spMalloc, so it is given back with spFree once create has
    // copied it.
    spFree(content);
    return atlas;
}

std::unique_ptr<Atlas> Atlas::create(const char* text, int length, const std::string& folder) {
    std::unique_ptr<Atlas> atlas(new Atlas());
    atlas->_folder = folder;
    // Null or non-positive length still yields an atlas, with no pages but with its folder kept.
    if (text == nullptr || length <= 0) return atlas;

    const std::string content(text, static_cast<size_t>(length));
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    size_t begin = 0;
    while (begin < content.size()) {
        size_t end = content.find('\n', begin);
        if (end == std::string::npos) end = content.size();
        const std::string line = trim(content.substr(begin, end - begin));
        // On the last line end equals the size, so begin passes it and the loop stops.
        begin = end + 1;

        if (line.empty()) {
            page = nullptr;
            region = nullptr;
            continue;
        }
        const size_t colon = line.find(':');
        if (page == nullptr) {
            atlas->_pages.push_back(AtlasPage{line, {}, {}});
            page = &atlas->_pages.back();
        } else if (colon == std::string::npos) {
            page->regions.push_back(AtlasRegion{line, {}});
            region = &page->regions.back();
        } else {
            // Once a page has a region, every later "key: value" line goes to its newest region,
            // not to the page.
            auto& properties = region != nullptr ? region->properties : page->properties;
            // Split at the first colon, so "a: b:c" stores "b:c" under "a"; a repeated key keeps
            // its last value.
            properties[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
    }
    return atlas;
}

const AtlasRegion* Atlas::findRegion(const std::string& name) const {
    for (const AtlasPage& page : _pages) {
        for (const AtlasRegion& region : page.regions) {
            // The first match in page order wins; a later region of the same name is never
            // returned.
            if (region.name == name) return &region;
        }
    }
    return nullptr;
}

}  // namespace spine
