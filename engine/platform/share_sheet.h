// ShareSheet: builds a share request and hands it to the platform's sheet.
#pragma once

#include <string>

#include "engine/platform/platform.h"

namespace engine {

class ShareSheet {
public:
    void Clear() { request_ = {}; }
    void SetTitle(std::string title) { request_.title = std::move(title); }
    void SetSubject(std::string subject) { request_.subject = std::move(subject); }
    void AddFile(std::string path, std::string mimeType = "") {
        request_.files.emplace_back(std::move(path), std::move(mimeType));
    }
    // Returns at once; nothing waits for the user's choice.
    void Share() { Platform::Current().Share(request_); }
    const ShareRequest& request() const { return request_; }

private:
    ShareRequest request_;
};

}  // namespace engine
