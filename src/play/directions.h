// The values of the bounce tables (paddle zones, walls, bricks). The upward vertical
// factors 0.2, 0.4, 1.0 and 0.8 are the record's four direction constants, read when a
// table is, so that every table agrees with the pair a paddle zone gives; the other
// values are plain numbers.
#pragma once

#include "game/state.h"

namespace sg {

class DirValue {
  public:
    constexpr DirValue(double literal) : literal_(literal) {}
    constexpr explicit DirValue(double State::*constant) : constant_(constant) {}

    double of(const State& s) const { return constant_ != nullptr ? s.*constant_ : literal_; }

  private:
    double literal_ = 0.0;
    double State::*constant_ = nullptr;
};

// The upward ballDirY values, from the record.
inline constexpr DirValue up02{&State::dirConst02};
inline constexpr DirValue up04{&State::dirConst04};
inline constexpr DirValue up10{&State::dirConst10};
inline constexpr DirValue up08{&State::dirConst08};

} // namespace sg
