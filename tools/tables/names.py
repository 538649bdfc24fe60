"""Names used by the tables: skills, enemies, props, icons.

Kept apart from the numbers so the resource list for the artists and the
tables always agree.
"""

# id, name, icon, effect template (normal form)
SKILLS = [
    (1, "御剑术", "yujian", "YuJianShu"),
    (2, "天雷云", "tianlei", "TianLeiYun"),
    (3, "太极阵", "taiji", "tajizhen"),
    (4, "飞来陨", "feilai", "FeiLaiYun"),
    (5, "虚空石", "xukong", "XuKongShi"),
    (6, "破魂镖", "pohun", "PoHunBiao"),
    (7, "烈火球", "liehuo", "LieHuoqiu"),
    (8, "寒冰箭", "hanbing", "HanBingJian"),
    (9, "毒潭诀", "dutan", "DuTanJue"),
    (10, "气功掌", "qigong", "QiGongZhang"),
]

# fragment attributes in the order of the strengthening screen
FRAGMENT_KINDS = [
    ("shanghai", "伤害"),
    ("baoji", "暴击"),
    ("baoshang", "爆伤"),
    ("lengque", "冷却"),
]

# ordinary enemies, one per wave: id, name, template
ENEMIES = [
    (1, "妖狼", "yaolang"),
    (2, "山猪精", "shanzhu"),
    (3, "骷髅兵", "kulou"),
    (4, "蝠妖", "fuyao"),
    (5, "毒蛛", "duzhu"),
    (6, "石傀儡", "shikuilei"),
    (7, "狐妖", "huyao"),
    (8, "树妖", "shuyao"),
    (9, "火鸦", "huoya"),
    (10, "冰魄", "bingpo"),
    (11, "蛇妖", "sheyao"),
    (12, "鬼修", "guixiu"),
    (13, "血蝠", "xuefu"),
    (14, "铁甲尸", "tiejiashi"),
    (15, "雷鹰", "leiying"),
    (16, "夜叉", "yecha"),
    (17, "影魅", "yingmei"),
    (18, "魔将", "mojiang"),
    (19, "罗刹", "luosha"),
    (20, "天魔", "tianmo"),
]

# bosses: id, name, template
BOSSES = [
    (101, "狼王", "langwang"),
    (102, "白骨魔", "baigumo"),
    (103, "蛛后", "zhuhou"),
    (104, "九尾天狐", "jiuweihu"),
    (105, "熔岩巨灵", "rongyan"),
    (106, "魔尊", "mozun"),
]

# character upgrade lines: id, name, icon
CHAR_LINES = [
    (1, "金刚体", "jingang"),
    (2, "凌波步", "lingbo"),
    (3, "长春诀", "changchun"),
    (4, "丹心诀", "danxin"),
    (5, "悟道", "wudao"),
]

# common props: ID, name, icon (ID 32 is the healing pill)
COMMON_PROP_NAMES = [
    (1, "布衣", "buyi"),
    (2, "麻鞋", "maxie"),
    (3, "木剑", "mujian"),
    (4, "铁甲", "tiejia"),
    (5, "轻靴", "qingxue"),
    (6, "护腕", "huwan"),
    (7, "竹笠", "zhuli"),
    (8, "铁剑", "tiejian"),
    (9, "皮甲", "pijia"),
    (10, "铜镜", "tongjing"),
    (11, "玉簪", "yuzan"),
    (12, "惑心符", "huoxinfu"),
    (13, "护身符", "hushenfu"),
    (14, "铜铃", "tongling"),
    (15, "青锋剑", "qingfeng"),
    (16, "锁子甲", "suozijia"),
    (17, "追风靴", "zhuifeng"),
    (18, "流云袍", "liuyunpao"),
    (19, "护心镜", "huxinjing"),
    (20, "灵狐佩", "linghupei"),
    (21, "定身符", "dingshenfu"),
    (22, "赤炎刀", "chiyandao"),
    (23, "凌波履", "lingbolv"),
    (24, "紫金冠", "zijinguan"),
    (25, "寒玉镯", "hanyuzhuo"),
    (26, "乾坤袍", "qiankunpao"),
    (27, "太虚剑", "taixujian"),
    (28, "踏云靴", "tayunxue"),
    (29, "金丝软甲", "jinsiruanjia"),
    (30, "镇魂铃", "zhenhunling"),
    (31, "混元珠", "hunyuanzhu"),
    (32, "九转还魂丹", "huanhundan"),
]

# templates that the game names by literal
FIXED_PREFABS = [
    "JingYan", "ZiProp", "LanProp", "LveProp", "propitem",
    "YuJianShu", "CYuJianShu", "HanBingJian", "CHanBingJian",
    "QiGongZhang", "CQiGongZhang", "PoHunBiao", "CPoHunBiao",
    "DuTanJue", "CDuTanJue", "FeiLaiYun", "CFeiLaiYun",
    "HuoKeng", "CHuoKeng", "XuKongShi", "CXuKongShi",
    "TianLeiYun", "CTianLeiYun", "LieHuoqiu", "CLieHuoQiu",
    "tajizhen", "taijizhenzidan",
]


def fragment_res(icon, kind):
    return "%s_%s" % (icon, kind)


def resource_paths():
    """Every path the game loads for the tables, in folder order."""
    paths = []
    paths += ["Prefabs/" + p for p in FIXED_PREFABS]
    paths += ["Prefabs/" + e[2] for e in ENEMIES]
    paths += ["Prefabs/" + b[2] for b in BOSSES]
    paths.append("Perfab/Tips")
    paths += ["UI/SkillIcon/" + s[2] for s in SKILLS]
    paths += ["UI/GameOver/JiNengQiangHua/" + s[2] for s in SKILLS]
    paths += ["ChaoSkillIcon/" + s[2] for s in SKILLS]
    paths += ["Commonprop/" + p[2] for p in COMMON_PROP_NAMES]
    paths += ["UI/RenWuYangCheng/" + c[2] for c in CHAR_LINES]
    for folder in ("SuiPian/", "JiNengSuiPian/"):
        for s in SKILLS:
            for kind, _ in FRAGMENT_KINDS:
                paths.append(folder + fragment_res(s[2], kind))
    return paths


if __name__ == "__main__":
    print("\n".join(resource_paths()))
