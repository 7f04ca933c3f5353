// How far a bind has come, for a figure that tells a waiting author it has
// not hung. The steps of a bind say what they are doing and what share of
// the whole bind is done; the sink decides whether and when to show it.
#ifndef BINDERY_BUILDER_TEXT_PROGRESS_H_
#define BINDERY_BUILDER_TEXT_PROGRESS_H_

#include <string_view>

namespace bindery {

class BindProgress {
 public:
  virtual ~BindProgress() = default;
  // `step`: what is being done ("reading", "coding"); `done`: the share of
  // the whole bind done, 0 to 1.
  virtual void Step(std::string_view step, double done) = 0;
};

// The share of a bind one part of it covers: what the part reports as its
// own share (0 to 1) goes on as the share of the whole between `from` and
// `to`.
class PartProgress : public BindProgress {
 public:
  PartProgress(BindProgress* whole, double from, double to) : whole_(whole), from_(from), to_(to) {}
  void Step(std::string_view step, double done) override {
    if (whole_) whole_->Step(step, from_ + (to_ - from_) * done);
  }

 private:
  BindProgress* whole_;
  double from_, to_;
};

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_PROGRESS_H_
