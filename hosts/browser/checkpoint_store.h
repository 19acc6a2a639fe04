#pragma once
// Checkpoints of a run, for going back in it: copies of the whole state taken
// every so many passes while it runs, in at most a fixed number of bytes.
// When the room is full every other checkpoint goes and they are taken half
// as often: the spacing stays within twice the pass reached over the room's
// slot count, so landing on any pass replays a bounded stretch. The store
// knows nothing of what the bytes are; the page's host fills and reads them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace gravbox {

class CheckpointStore {
 public:
  // Each checkpoint holds snapshotBytes; everything the store allocates,
  // bookkeeping included, stays within boundBytes. The first checkpoints are
  // firstInterval passes apart (a power of two).
  CheckpointStore(std::size_t snapshotBytes, std::size_t boundBytes, std::int64_t firstInterval);

  // No checkpoint, the first spacing again; the room already allocated is kept for reuse.
  void clear();

  // Whether the state after pass `pass` is to be kept: a whole number of
  // spacings, and later than every checkpoint held.
  bool due(std::int64_t pass) const {
    return pass % interval_ == 0 && (used_.empty() || pass > used_.back().pass);
  }

  // The room for pass `pass`'s checkpoint, which was due; when the store is
  // full the older ones are thinned first, and an empty span means that
  // `pass` is no longer due at the new spacing.
  std::span<std::byte> take(std::int64_t pass);

  struct Checkpoint {
    std::int64_t pass;
    std::span<const std::byte> bytes;
  };
  // The latest checkpoint at or before `pass`; pass -1 when there is none.
  Checkpoint atOrBefore(std::int64_t pass) const;

  // Forgets the checkpoints later than `pass` (the run took another way there).
  void dropAfter(std::int64_t pass);

  // The room for a checkpoint off the spacing, a little before a pass the
  // page has just gone back to, so that the next steps back land quickly: it
  // takes the place of the last such one, there is none while the store is
  // full, and the next thinning drops it. An empty span: not kept.
  std::span<std::byte> takeLanding(std::int64_t pass);

  // What the store has allocated, by its own accounting: never above bound().
  std::size_t bytesHeld() const;
  std::size_t bound() const { return bound_; }
  std::size_t snapshotBytes() const { return snapshotBytes_; }
  int count() const { return static_cast<int>(used_.size()); }
  int capacity() const { return capacity_; }
  std::int64_t interval() const { return interval_; }

 private:
  struct Slot {
    std::int64_t pass;
    std::unique_ptr<std::byte[]> bytes;
  };
  // Every other checkpoint after the first goes; the spacing doubles.
  void thin();
  std::unique_ptr<std::byte[]> room();
  void dropLanding();

  std::size_t snapshotBytes_;
  std::size_t bound_;
  std::int64_t firstInterval_;
  std::int64_t interval_;
  int capacity_;
  int allocated_ = 0;             // slots' rooms allocated so far, in use or spare
  std::vector<Slot> used_;        // by pass
  std::vector<std::unique_ptr<std::byte[]>> spare_;
  std::int64_t landing_ = -1;     // the pass of the checkpoint off the spacing; -1: none
};

}  // namespace gravbox
