#pragma once
// Where a scripted run stands: its time of day, its keys by pass, how many
// passes it may run and how many have started. The headless and the browser
// host drive their passes through it alike; each queues the keys its own way.

#include <cstdint>
#include <span>

#include "runs/scripted_key.h"

namespace gravbox {

class ScriptedRun {
 public:
  ScriptedRun() = default;
  // script is sorted by pass and outlives the run; passLimit < 0 runs without limit.
  ScriptedRun(float timeOfDay, std::span<const ScriptedKey> script, std::int64_t passLimit)
      : timeOfDay_(timeOfDay), script_(script), passLimit_(passLimit) {}

  // Back to before the first pass, with the same script.
  void restart() {
    passes_ = 0;
    nextKey_ = 0;
  }

  bool atPassLimit() const { return passLimit_ >= 0 && passes_ >= passLimit_; }

  // Counts the pass that starts now; returns its number (from 1).
  std::int64_t startPass() { return ++passes_; }

  // Hands each key due by the current pass to queue(key), in the script's order.
  template <class Queue>
  void queueDueKeys(Queue&& queue) {
    while (nextKey_ < script_.size() && script_[nextKey_].pass <= passes_) queue(script_[nextKey_++].key);
  }

  std::int64_t passes() const { return passes_; }

  // How far the run has gone: the page keeps it with each checkpoint, to go back there.
  struct Place {
    std::int64_t passes;
    std::size_t nextKey;
  };
  Place place() const { return {passes_, nextKey_}; }
  void moveTo(Place place) {
    passes_ = place.passes;
    nextKey_ = place.nextKey;
  }
  // The page's: a key typed after going back starts a new run from there, without the keys still to come.
  void dropKeysToCome() { script_ = script_.first(nextKey_); }
  // The page's: a run with no limit and no key still to come can wait for a typed one.
  bool limited() const { return passLimit_ >= 0; }
  bool allKeysQueued() const { return nextKey_ == script_.size(); }
  // The page's Go on: the run continues past its limit.
  void liftPassLimit() { passLimit_ = -1; }
  float timeOfDay() const { return timeOfDay_; }  // as given, before the clock's cut to whole ticks

 private:
  float timeOfDay_ = 0;
  std::span<const ScriptedKey> script_;
  std::size_t nextKey_ = 0;
  std::int64_t passLimit_ = -1;
  std::int64_t passes_ = 0;
};

}  // namespace gravbox
