/*
 * Counts finished requests and renders the totals as Prometheus text. Record updates the labelled
 * counter, the latency buckets, the count and the sum under one mutex; Text holds the same mutex,
 * so its output never shows half of a Record.
 */
#include "server/core/metrics.h"

#include <cstdio>
#include <sstream>

namespace server::core {

void Metrics::Record(const std::string& path, int status, int code, double seconds) {
  std::lock_guard lock(mutex_);
  ++requests_[{path, status, code}];
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    // Buckets are cumulative: 0.003 s raises the 0.005 bound and each one above it. A request over
    // 2.5 s raises none and appears only in +Inf, which Text takes from count_.
    if (seconds <= kBuckets[i]) ++buckets_[i];
  }
  ++count_;
  sum_ += seconds;
}

std::string Metrics::Text() const {
  std::lock_guard lock(mutex_);
  std::ostringstream o;
  o << "# HELP velotrix_requests_total Requests by path, HTTP status and answer code.\n"
    << "# TYPE velotrix_requests_total counter\n";
  for (const auto& [key, n] : requests_) {
    const auto& [path, status, code] = key;
    o << "velotrix_requests_total{path=\"" << path << "\",status=\"" << status << "\",code=\"";
    // A negative code leaves the label value empty.
    if (code >= 0) o << code;
    o << "\"} " << n << "\n";
  }
  o << "# HELP velotrix_request_duration_seconds Time from a complete request to its reply.\n"
    << "# TYPE velotrix_request_duration_seconds histogram\n";
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", kBuckets[i]);
    o << "velotrix_request_duration_seconds_bucket{le=\"" << bound << "\"} " << buckets_[i] << "\n";
  }
  o << "velotrix_request_duration_seconds_bucket{le=\"+Inf\"} " << count_ << "\n";
  char sum[64];
  std::snprintf(sum, sizeof sum, "%.6f", sum_);
  o << "velotrix_request_duration_seconds_sum " << sum << "\n"
    << "velotrix_request_duration_seconds_count " << count_ << "\n";
  return o.str();
}

}  // namespace server::core
