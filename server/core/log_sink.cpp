#include "server/core/log_sink.h"

#include <unistd.h>

#include <cerrno>

namespace server::core {

BufferedLogSink::BufferedLogSink(int fd, std::size_t limit)
    : fd_(fd), limit_(limit), writer_([this] { Run(); }) {}

BufferedLogSink::~BufferedLogSink() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

void BufferedLogSink::sink_it_(const spdlog::details::log_msg& message) {
  line_.clear();
  formatter_->format(message, line_);
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return pending_.size() < limit_; });
  const bool was_empty = pending_.empty();
  pending_.append(line_.data(), line_.size());
  // The writer sleeps only when there was nothing to write: one wake-up per batch.
  if (was_empty) wake_.notify_one();
}

void BufferedLogSink::flush_() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return pending_.empty() && !writing_; });
}

void BufferedLogSink::Run() {
  std::string batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopping, and everything is written
    batch.swap(pending_);
    writing_ = true;
    lock.unlock();
    written_.notify_all();  // room in the buffer again
    std::size_t at = 0;
    while (at < batch.size()) {
      const ssize_t n = ::write(fd_, batch.data() + at, batch.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the log is gone (closed pipe): the rest cannot be written
      at += static_cast<std::size_t>(n);
    }
    batch.clear();
    // Keeps the buffer of a burst from staying large for ever.
    if (batch.capacity() > limit_) std::string().swap(batch);
    lock.lock();
    writing_ = false;
    written_.notify_all();
  }
}

}  // namespace server::core
