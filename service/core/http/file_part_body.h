// A Beast body that sends bytes [offset, offset + length) of a file, read from disk 64 KiB at a
// time with pread: the file is never held whole, and offsets past 4 GiB work. Used by the server
// for file answers (a 206 sends the part its Content-Range names).
#pragma once
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/optional.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace halovarde::http {

struct FilePartBody {
  class value_type {
   public:
    value_type() = default;
    value_type(value_type&& o) noexcept { *this = std::move(o); }
    value_type& operator=(value_type&& o) noexcept {
      std::swap(fd_, o.fd_);
      offset_ = o.offset_;
      length_ = o.length_;
      return *this;
    }
    value_type(const value_type&) = delete;
    value_type& operator=(const value_type&) = delete;
    ~value_type() {
      if (fd_ >= 0) ::close(fd_);
    }
    // False when the file cannot be opened.
    bool Open(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t length) {
      fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      offset_ = offset;
      length_ = length;
      return fd_ >= 0;
    }
    std::uint64_t length() const { return length_; }

   private:
    friend struct FilePartBody;
    int fd_ = -1;
    std::uint64_t offset_ = 0, length_ = 0;
  };

  static std::uint64_t size(const value_type& body) { return body.length_; }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(boost::beast::error_code& ec) {
      at_ = body_.offset_;
      remain_ = body_.length_;
      buf_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(remain_, kChunk)));
      ec = {};
    }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      ec = {};
      if (remain_ == 0) return boost::none;
      const auto amount = static_cast<std::size_t>(std::min<std::uint64_t>(remain_, buf_.size()));
      const ssize_t n = ::pread(body_.fd_, buf_.data(), amount, static_cast<off_t>(at_));
      if (n <= 0) {
        ec = boost::beast::error_code(n < 0 ? errno : EIO, boost::system::generic_category());
        return boost::none;
      }
      at_ += static_cast<std::uint64_t>(n);
      remain_ -= static_cast<std::uint64_t>(n);
      return {{const_buffers_type(buf_.data(), static_cast<std::size_t>(n)), remain_ > 0}};
    }

   private:
    static constexpr std::uint64_t kChunk = 64 * 1024;
    value_type& body_;
    std::uint64_t at_ = 0, remain_ = 0;
    std::vector<char> buf_;
  };
};

}  // namespace halovarde::http
