#pragma once

// What an enemy suffers, for choosing its hurt animation. Only None and
// BingDong are ever set: freezing sets BingDong, thawing None; slowing,
// poison and knock-back keep their own flags and counters.
enum class EnemyState {
    None = 0,
    BingDong = 1,  // frozen
    JianSu = 2,    // slowed
    ZhongDu = 3,   // poisoned
    JiTui = 4,     // knocked back
};
