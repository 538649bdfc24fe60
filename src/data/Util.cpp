/*
 * Turns draws from the engine's shared generator into numbers, chances, distinct picks and random
 * names, and also computes percentage shares and clock text. The integer GetRandomValue feeds the
 * chance test, the sequence draw and the name draw, so adding or dropping one call shifts the
 * later results of a seeded run. The two name tables are split from long literals on first use and
 * are the only state kept here.
 */
#include "data/Util.h"

#include <string_view>

#include "engine/core/Random.h"

int32_t Util::GetRandomValue(int32_t minval, int32_t maxval) { return engine::Rng().Range(minval, maxval); }

float Util::GetRandomValue(float minval, float maxval) { return engine::Rng().Range(minval, maxval); }

// The draw is 0 to 99, so a rata of 0 or less never succeeds and 100 or more always does.
bool Util::GetRandombl(int32_t rata) { return GetRandomValue(0, 100) < rata; }

std::vector<int32_t> Util::GetRandomSequence(int32_t total, int32_t n) {
    if (total < 0) total = 0;
    // With total already raised to 0, these two clamps leave n within 0 .. total, so the casts to
    // size_t below never see a negative number.
    if (n > total) n = total;
    if (n < 0) n = 0;
    std::vector<int32_t> pool(static_cast<size_t>(total));
    for (int32_t i = 0; i < total; ++i) pool[static_cast<size_t>(i)] = i;
    std::vector<int32_t> result(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // The first total - i slots hold exactly the values not yet drawn. With total 5, drawing
        // slot 1 first yields 1 and moves 4 there, so the next draw picks among 0, 4, 2, 3.
        const int32_t k = GetRandomValue(0, total - i);
        result[static_cast<size_t>(i)] = pool[static_cast<size_t>(k)];
        // The last value not yet drawn moves into the hole.
        pool[static_cast<size_t>(k)] = pool[static_cast<size_t>(total - i - 1)];
    }
    return result;
}

std::string Util::FormatTime(int32_t seconds) {
    if (seconds < 0) seconds = 0;
    const int32_t minutes = seconds / 60;
    const int32_t rest = seconds % 60;
    // Below 600 seconds the minutes have one digit and need the zero: 599 gives "09:59", 600 gives
    // "10:00".
    std::string text = (seconds < 600 ? "0" : "") + std::to_string(minutes);
    text += ":";
    text += (rest <= 9 ? "0" : "") + std::to_string(rest);
    return text;
}

float Util::GetValueRata(int32_t rata, float value) { return static_cast<float>(rata) / 100.0f * value; }

int32_t Util::GetValueRata(int32_t rata, int32_t value) {
    return static_cast<int32_t>(static_cast<float>(rata) / 100.0f * static_cast<float>(value));
}

float Util::GetValueRata(float rata, float value) { return rata / 100.0f * value; }

namespace {

// Splits UTF-8 text into its characters.
std::vector<std::string> Characters(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length: 0xE8 shifted right by four is 0xE, so three bytes.
        // substr stops at the end of the text, so a cut last character comes out short instead of
        // reading past it.
        const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        out.emplace_back(text.substr(i, len));
        i += len;
    }
    return out;
}

// 470 one-character surnames.
constexpr std::string_view kSurnames =
    "赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜戚谢邹喻柏水窦章"
    "云苏潘葛奚范彭郎鲁韦昌马苗凤花方俞任袁柳酆鲍史唐费廉岑薛雷贺倪汤滕殷罗毕郝邬安常"
    "乐于时傅皮卞齐康伍余元卜顾孟平黄和穆萧尹姚邵湛汪祁毛禹狄米贝明臧计伏成戴谈宋茅庞"
    "熊纪舒屈项祝董梁杜阮蓝闵席季麻强贾路娄危江童颜郭梅盛林刁钟徐邱骆高夏蔡田樊胡凌霍"
    "虞万支柯昝管卢莫经房裘缪干解应宗丁宣贲邓郁单杭洪包诸左石崔吉钮龚程嵇邢滑裴陆荣翁"
    "荀羊於惠甄曲家封芮羿储靳汲邴糜松井段富巫乌焦巴弓牧隗山谷车侯宓蓬全郗班仰秋仲伊宫"
    "宁仇栾暴甘钭厉戎祖武符刘景詹束龙叶幸司韶郜黎蓟薄印宿白怀蒲邰从鄂索咸籍赖卓蔺屠蒙"
    "池乔阴胥能苍双闻莘党翟谭贡劳逄姬申扶堵冉宰郦雍却璩桑桂濮牛寿通边扈燕冀郏浦尚农温"
    "别庄晏柴瞿阎充慕连茹习宦艾鱼容向古易慎戈廖庾终暨居衡步都耿满弘匡国文寇广禄阙东欧"
    "殳沃利蔚越夔隆师巩厍聂晁勾敖融冷訾辛阚那简饶空曾毋沙乜养鞠须丰巢关蒯相查后荆红游"
    "竺权逯盖益桓公晋楚闫法汝鄢涂钦岳帅缑亢况郈有琴归海墨哈谯笪年爱阳佟商牟佘佴伯赏南"
    "付覃兰粟敬官代邸苑揭练植区麦伦闭银邝晨来线谌郇尉凃门仝续修问";

// 527 characters for given names.
constexpr std::string_view kGivenNames =
    "伟刚勇毅俊峰强军平保东文辉力明永健世广志义兴良海山仁波宁贵福生龙元全国胜学祥才发"
    "武新利清飞彬富顺信子杰涛昌成康星光天达安岩中茂进林有坚和彪博诚先敬震振壮会思群豪"
    "心邦承乐绍功松善厚庆磊民友裕河哲江超浩亮政谦亨奇固之轮翰朗伯宏言若鸣朋斌梁栋维启"
    "克伦翔旭鹏泽晨辰士以建家致树炎德行时泰盛雄琛钧冠策腾楠榕风航弘秀娟英华慧巧美娜静"
    "淑惠珠翠雅芝玉萍红娥玲芬芳燕彩春菊兰凤洁梅琳素云莲真环雪荣爱妹霞香月莺媛艳瑞凡佳"
    "嘉琼勤珍贞莉桂娣叶璧璐娅琦晶妍茜秋珊莎锦黛青倩婷姣婉娴瑾颖露瑶怡婵雁蓓纨仪荷丹蓉"
    "眉君琴蕊薇菁梦岚苑婕馨瑗琰韵融园艺咏卿聪澜纯毓悦昭冰爽琬茗羽希欣飘育滢馥筠柔竹霭"
    "凝晓欢霄枫芸菲寒伊亚宜可姬舒影荔枝丽阳妮宝贝初程梵罡恒鸿桦骅剑娇纪宽灵玛媚琪晴容"
    "睿烁堂唯威韦雯苇萱阅彦宇雨洋忠宗曼紫逸贤蝶菡绿蓝烟十乾坤巽坎离艮兑南西北夏冬花棋"
    "书画诗词歌赋金木水火土川日雷电霜虹岳峻岭峦泉溪涧湖浪沧瀚渊源澈澄晖曜煜炜烨灿熙照"
    "昕晗晟昊旻昱暄暖曦曙晋景智敏捷锐锋铭钰铮鑫钊镇镜鸾鹤鹰鸥鹭麟骏驰骥跃翼翎帆舟楫桥"
    "材森杉柏桐梓楷模樟芙蕙芷茉芊蔚苍碧彤朱赤墨白玄黄大阔远怀礼孝廉俭恭温让睦然闲儒道"
    "法禅悟觉恩润沐浴涵纳包谷稷禾穗丰年喜禄寿祯懿徽彰显扬隆旺通畅遂意如愿就业勋绩韧烈"
    "甲乙丙丁磐石璞";

}  // namespace

const std::vector<std::string>& Util::Surnames() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> table = Characters(kSurnames);
    return table;
}

const std::vector<std::string>& Util::GivenNameCharacters() {
    static const std::vector<std::string> table = Characters(kGivenNames);
    return table;
}

std::string Util::GetChinessName() {
    const auto& surnames = Surnames();
    const auto& given = GivenNameCharacters();
    // The upper bound is excluded, so passing the table size reaches the last entry but never one
    // past it.
    std::string name = surnames[static_cast<size_t>(GetRandomValue(0, static_cast<int32_t>(surnames.size())))];
    name += given[static_cast<size_t>(GetRandomValue(0, static_cast<int32_t>(given.size())))];
    name += given[static_cast<size_t>(GetRandomValue(0, static_cast<int32_t>(given.size())))];
    return name;
}
