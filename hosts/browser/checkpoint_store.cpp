#include "hosts/browser/checkpoint_store.h"

#include <algorithm>

namespace gravbox {

namespace {
// The two lists of slots, reserved once for the whole capacity: part of what the store holds.
constexpr std::size_t bookkeepingPerSlot = sizeof(std::unique_ptr<std::byte[]>) + sizeof(std::int64_t) +
                                           sizeof(std::unique_ptr<std::byte[]>);
}  // namespace

CheckpointStore::CheckpointStore(std::size_t snapshotBytes, std::size_t boundBytes, std::int64_t firstInterval)
    : snapshotBytes_(snapshotBytes),
      bound_(boundBytes),
      firstInterval_(firstInterval),
      interval_(firstInterval),
      capacity_(static_cast<int>(boundBytes / (snapshotBytes + bookkeepingPerSlot))) {
  used_.reserve(static_cast<std::size_t>(capacity_));
  spare_.reserve(static_cast<std::size_t>(capacity_));
}

void CheckpointStore::clear() {
  for (Slot& s : used_) spare_.push_back(std::move(s.bytes));
  used_.clear();
  interval_ = firstInterval_;
  landing_ = -1;
}

void CheckpointStore::thin() {
  // The first stays (a run's start is where "to pass 0" lands); of the rest
  // those on a multiple of the doubled spacing.
  interval_ *= 2;
  landing_ = -1;  // gone, or on the spacing now like the rest
  auto keep = used_.begin() + 1;
  for (auto s = used_.begin() + 1; s != used_.end(); ++s) {
    if (s->pass % interval_ == 0) {
      *keep++ = std::move(*s);
    } else {
      spare_.push_back(std::move(s->bytes));
    }
  }
  used_.erase(keep, used_.end());
}

std::span<std::byte> CheckpointStore::take(std::int64_t pass) {
  while (static_cast<int>(used_.size()) == capacity_) {
    if (capacity_ < 2) return {};  // no room to thin: the first is all it keeps
    thin();
    if (pass % interval_ != 0) return {};
  }
  used_.push_back({pass, room()});
  return {used_.back().bytes.get(), snapshotBytes_};
}

std::unique_ptr<std::byte[]> CheckpointStore::room() {
  if (spare_.empty()) {
    ++allocated_;
    // Left as it comes: a checkpoint writes every byte of it.
    return std::unique_ptr<std::byte[]>(new std::byte[snapshotBytes_]);
  }
  std::unique_ptr<std::byte[]> r = std::move(spare_.back());
  spare_.pop_back();
  return r;
}

void CheckpointStore::dropLanding() {
  if (landing_ < 0) return;
  const auto at = std::find_if(used_.begin(), used_.end(), [this](const Slot& s) { return s.pass == landing_; });
  spare_.push_back(std::move(at->bytes));
  used_.erase(at);
  landing_ = -1;
}

std::span<std::byte> CheckpointStore::takeLanding(std::int64_t pass) {
  dropLanding();
  if (static_cast<int>(used_.size()) >= capacity_) return {};
  const auto after = std::upper_bound(used_.begin(), used_.end(), pass,
                                      [](std::int64_t p, const Slot& s) { return p < s.pass; });
  if (after != used_.begin() && (after - 1)->pass == pass) return {};  // held already
  const auto at = used_.insert(after, {pass, room()});
  landing_ = pass;
  return {at->bytes.get(), snapshotBytes_};
}

CheckpointStore::Checkpoint CheckpointStore::atOrBefore(std::int64_t pass) const {
  const auto after = std::upper_bound(used_.begin(), used_.end(), pass,
                                      [](std::int64_t p, const Slot& s) { return p < s.pass; });
  if (after == used_.begin()) return {-1, {}};
  const Slot& s = *(after - 1);
  return {s.pass, {s.bytes.get(), snapshotBytes_}};
}

void CheckpointStore::dropAfter(std::int64_t pass) {
  while (!used_.empty() && used_.back().pass > pass) {
    spare_.push_back(std::move(used_.back().bytes));
    used_.pop_back();
  }
  if (landing_ > pass) landing_ = -1;
}

std::size_t CheckpointStore::bytesHeld() const {
  return static_cast<std::size_t>(allocated_) * snapshotBytes_ +
         static_cast<std::size_t>(capacity_) * bookkeepingPerSlot;
}

}  // namespace gravbox
