#pragma once
// A ByteSink over a C stream with a large buffer of its own, as a save to disk would use.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/json/write.h"

namespace quild::bench {

class FileSink : public json::ByteSink {
public:
    explicit FileSink(const std::string& path)
        : file_(std::fopen(path.c_str(), "wb")), buffer_(new char[kBufferSize]) {
        if (file_) std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
    }
    ~FileSink() override { close(); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool isOpen() const { return file_ != nullptr; }

    bool write(std::string_view bytes) override {
        return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }

    // Flushes and closes; false when any write, the flush or the close failed.
    bool close() {
        if (!file_) return false;
        bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        return ok;
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;
    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace quild::bench
