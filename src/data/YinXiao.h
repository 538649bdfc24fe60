#pragma once

// The sound effects the sound player knows, by the value callers pass.
enum class YinXiao {
    BingDong = 0,
    DianJi = 1,
    QuXiao = 2,
    ZhongDu = 3,
    Hit = 4,
    PuGong = 5,
    ShengJi = 6,
    TianLeiYin = 7,
    XuKongShi = 8,
    YuJianShu = 9,
    YunShi = 10,
    PoHunBiao = 11,
    HanBingZhang = 12,
};
