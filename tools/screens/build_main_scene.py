#!/usr/bin/env python3
"""Writes the main scene and the templates of its screens:

    assets/scenes/MainScene.json        the main screen, chapter list and panels
    assets/Perfab/Tips.json             the pop-up message
    assets/Prefabs/UI/SuiPianItem.json  one fragment of the shop's result grid
    assets/Prefabs/UI/ShopAnimItem.json the fragment flying out of a chest
    assets/Prefabs/UI/AdvertOverlay.json the rewarded video

Run it from anywhere: python3 tools/screens/build_main_scene.py
The layout is on the 720x1280 portrait canvas, origin bottom-left, y up;
positions below are offsets from the parent's centre unless said otherwise.
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# The palette of the menus.
PARCHMENT_TEXT = "#3a2a1a"
LACQUER_TEXT = "#f4e6c8"
GOLD = "#d9a441"
JADE = "#3f8f6e"
DANGER = "#d24b3c"
WHITE = "#ffffff"


def table(name):
    with open(os.path.join(ASSETS, "tables", name + ".json"), encoding="utf-8") as f:
        return json.load(f)["data"]


# --- building blocks -------------------------------------------------------

def rect(x=0, y=0, w=100, h=100, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "pivot": list(pivot), "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def stretch(left=0, bottom=0, right=0, top=0):
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
            "anchoredPosition": [(left - right) / 2, (bottom - top) / 2],
            "sizeDelta": [-(left + right), -(bottom + top)]}


def image(sprite=None, color=None, sliced=False, raycast=None, aspect=False, **extra):
    c = {"type": "Image"}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    if sliced:
        c["sliced"] = True
    if raycast is not None:
        c["raycastTarget"] = raycast
    if aspect:
        c["preserveAspect"] = True
    c.update(extra)
    return c


def text(s, size=28, color=PARCHMENT_TEXT, align="middleCenter", bold=False, outline=0, outline_color=None,
         wrap=True, spacing=None):
    c = {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align, "wrap": wrap}
    if bold:
        c["bold"] = True
    if outline:
        c["outline"] = outline
        c["outlineColor"] = outline_color or "#2a1a14"
    if spacing:
        c["lineSpacing"] = spacing
    return c


def node(name, components, children=None, active=True):
    n = {"name": name, "components": components}
    if not active:
        n["active"] = False
    if children:
        n["children"] = children
    return n


def label(name, s, x, y, w, h, size=28, color=PARCHMENT_TEXT, align="middleCenter", bold=False, outline=0,
          active=True):
    return node(name, [rect(x, y, w, h), text(s, size, color, align, bold, outline)], active=active)


BUTTON_TEXT = {"jade": WHITE, "gold": "#3a2a1a", "lacquer": LACQUER_TEXT}


def button(name, caption, x, y, w, h, style="jade", size=36, extra=None, children=None, active=True,
           interactable=True, anchor=(0.5, 0.5)):
    comps = [rect(x, y, w, h, anchor=anchor), image("sprites/ui/btn_" + style, sliced=True),
             {"type": "Button", "interactable": interactable}]
    comps += extra or []
    kids = []
    if caption:
        kids.append(node("Text", [stretch(), text(caption, size, BUTTON_TEXT[style], bold=True)]))
    kids += children or []
    return node(name, comps, kids, active)


def icon_button(name, sprite, x, y, size=88, extra=None, children=None):
    comps = [rect(x, y, size, size), image(sprite), {"type": "Button"}]
    comps += extra or []
    return node(name, comps, children)


def gold_border(name, w, h, thickness=5, active=False, children=None):
    """A gold frame around a w x h rectangle: the marker of a chosen entry."""
    t = thickness
    return node(name, [rect(0, 0, w, h), image(color="#00000000", raycast=False)], [
        node("Top", [rect(0, (h - t) / 2, w, t), image(color=GOLD, raycast=False)]),
        node("Bottom", [rect(0, -(h - t) / 2, w, t), image(color=GOLD, raycast=False)]),
        node("Left", [rect(-(w - t) / 2, 0, t, h), image(color=GOLD, raycast=False)]),
        node("Right", [rect((w - t) / 2, 0, t, h), image(color=GOLD, raycast=False)]),
    ] + (children or []), active=active)


def switch(show=(), hide=()):
    return {"type": "PanelSwitch", "show": list(show), "hide": list(hide)}


def bar(name, x, y, w, h, fill_name, fill_sprite="sprites/ui/bar_gold_fill", fill=1.0, children=None,
        active=True):
    return node(name, [rect(x, y, w, h), image("sprites/ui/bar_back", sliced=True, raycast=False)],
                [node(fill_name, [stretch(), image(fill_sprite, sliced=True, raycast=False,
                                                    fillMethod="horizontal", fillAmount=fill)])] + (children or []),
                active)


def open_anim():
    """Panels open with a quick scale from 0.9."""
    return {"type": "AnimationPlayer", "defaultState": "open", "unscaledTime": True, "states": [
        {"name": "open", "length": 0.15, "scale": [{"t": 0, "v": [0.9, 0.9]}, {"t": 0.15, "v": [1, 1]}]}]}


def dimmer():
    return node("Dimmer", [stretch(), image("sprites/ui/dimmer", color="#000000b4", sliced=True)])


def panel(root, title, box_w=672, box_h=1100, box_y=0, components=None, box_children=(), after_box=(),
          close_name="Close"):
    """A full-screen panel: the dimmed backdrop, the parchment box with its
    title bar and close button, then whatever lies over the box."""
    half_w, half_h = box_w / 2, box_h / 2
    box = node("Box", [rect(0, box_y, box_w, box_h), image("sprites/ui/panel_parchment", sliced=True), open_anim()], [
        node("Frame", [stretch(-6, -6, -6, -6), image("sprites/ui/frame_lacquer", sliced=True, raycast=False)]),
        node("TitleBar", [rect(0, half_h - 8, 440, 84), image("sprites/ui/titlebar_gold", sliced=True, raycast=False)],
             [node("Text", [stretch(), text(title, 40, GOLD, bold=True)])]),
        icon_button(close_name, "sprites/ui/icon_close", half_w - 44, half_h - 44, 88,
                    extra=[switch(hide=["Canvas/" + root])]),
    ] + list(box_children))
    return node(root, [stretch()] + (components or []), [dimmer(), box] + list(after_box), active=False)


def currency(name, icon, value_name, x, y, w=232, value="0", caption=None):
    """A lacquer pill with a currency icon and its amount."""
    kids = [node("Icon", [rect(-w / 2 + 36, 0, 56, 56), image(icon, raycast=False)]),
            node(value_name, [rect(22, 0, w - 92, 56), text(value, 30, GOLD, "middleLeft", bold=True)])]
    if caption:
        kids.append(node("Caption", [rect(0, 46, w, 28), text(caption, 22, PARCHMENT_TEXT, "middleLeft")]))
    return node(name, [rect(x, y, w, 68), image("sprites/ui/panel_lacquer", sliced=True, raycast=False)], kids)


# --- the main screen --------------------------------------------------------

ATTRIBUTES = []
for row in table("CharUpgradeJson"):
    if row["id"] not in [a["id"] for a in ATTRIBUTES]:
        ATTRIBUTES.append({"id": row["id"], "res": row["res"], "name": row["name"].split("·")[0]})
WEAPONS = []
for row in table("WeaponJson"):
    if row["id"] not in [w["id"] for w in WEAPONS]:
        WEAPONS.append({"id": row["id"], "res": row["res"], "name": row["name"]})
CHAPTERS = table("ChapterJson")
SKILL_COUNT = len(table("SkillJson"))

# The face of each chapter's card: who waits there.
CHAPTER_ART = ["enemy/yaolang", "enemy/shanzhu", "boss/baigumo", "enemy/fuyao", "boss/zhuhou", "enemy/huyao",
               "enemy/shuyao", "boss/jiuweihu", "enemy/bingpo", "enemy/sheyao", "boss/rongyan", "enemy/leiying",
               "enemy/yecha", "enemy/mojiang", "boss/mozun"]

MAIN = "Canvas/EnterGameView"
CHAPTER = "Canvas/ChapterView"


def main_screen():
    nav = [("RenWuPeiYang", "人物培养", "UI/RenWuYangCheng/jingang"),
           ("WeaponView", "神兵", "sprites/ui/weapon_qinggang"),
           ("SkillView", "技能", "UI/SkillIcon/yujian"),
           ("ShopView", "商店", "sprites/ui/chest_3_closed"),
           ("ChengJiuView", "成就", "sprites/ui/star_on")]
    nav_buttons = []
    for i, (panel_name, caption, art) in enumerate(nav):
        x = -272 + 136 * i
        nav_buttons.append(node("Btn" + panel_name, [rect(x, 0, 128, 150), image("sprites/ui/btn_lacquer", sliced=True),
                                                     {"type": "Button"}, switch(show=["Canvas/" + panel_name])], [
            node("Icon", [rect(0, 18, 84, 84), image(art, raycast=False, aspect=True)]),
            node("Text", [rect(0, -48, 124, 40), text(caption, 26, LACQUER_TEXT, bold=True)])]))
    return node("EnterGameView", [stretch(), {"type": "EnterGameView", "ChapterView": CHAPTER,
                                             "GoldVal": MAIN + "/TopBar/Gold/GoldVal",
                                             "LingShiVal": MAIN + "/TopBar/LingShi/LingShiVal",
                                             "StartBtn": MAIN + "/StartBtn"}], [
        node("TopBar", [rect(0, -60, 720, 120, anchor=(0.5, 1))], [
            currency("Gold", "sprites/ui/icon_gold", "GoldVal", -220, 0),
            currency("LingShi", "sprites/ui/icon_lingshi", "LingShiVal", 28, 0),
            icon_button("BtnSetting", "sprites/ui/icon_settings", 290, 0, 88, extra=[switch(show=["Canvas/Setting"])]),
        ]),
        label("Title", "Bladewave", 0, 360, 672, 110, 76, GOLD, bold=True, outline=3),
        label("Subtitle", "御剑而行，斩尽妖邪", 0, 280, 672, 52, 32, LACQUER_TEXT),
        node("Hero", [rect(0, 40, 360, 360)], [
            node("Halo", [stretch(), image("sprites/fx/tajizhen", color="#ffffff55", raycast=False)]),
            node("Figure", [rect(0, 10, 288, 288), image("sprites/hero/hero_qinggang_idle_0", raycast=False),
                            {"type": "AnimationPlayer", "defaultState": "Idel", "unscaledTime": True, "states": [
                                {"name": "Idel", "length": 1, "loop": True, "frames": [
                                    {"t": 0, "sprite": "sprites/hero/hero_qinggang_idle_0"},
                                    {"t": 0.5, "sprite": "sprites/hero/hero_qinggang_idle_1"}]}]}]),
        ]),
        button("StartBtn", "开始游戏", 0, -230, 400, 112, "gold", 44),
        node("Nav", [rect(0, 120, 720, 150, anchor=(0.5, 0))], nav_buttons),
    ])


def chapter_card(a):
    """Card a stands for chapter a + 1: a hanging scroll with the chapter's
    name and foe, a lock until it opens, the marker of the chosen chapter and
    the detail box with the four tips."""
    edge = GOLD
    point = node("Point", [rect(0, 0, 160, 780), image(color="#00000000", raycast=False)], [
        node("Top", [rect(0, 387, 172, 8), image(color=edge, raycast=False)]),
        node("Bottom", [rect(0, -387, 172, 8), image(color=edge, raycast=False)]),
        node("Left", [rect(-82, 0, 8, 780), image(color=edge, raycast=False)]),
        node("Right", [rect(82, 0, 8, 780), image(color=edge, raycast=False)]),
        node("Mark", [rect(0, 392, 56, 56), image("sprites/ui/point", raycast=False)]),
    ], active=False)
    tips = []
    # The chapter's name, its waves, then two lines of lore, which take the
    # most room (English runs to three lines each).
    for i, (y, h) in enumerate([(132, 90), (67, 36), (-10, 110), (-123, 110)]):
        color = "#7a2e1e" if i == 1 else PARCHMENT_TEXT
        tips.append(node("Tips%d" % (i + 1), [rect(0, y, 140, h),
                                               text("", 24, color, "middleCenter", bold=(i == 0))]))
    detail = node("Image", [rect(0, -195, 152, 360), image("sprites/ui/panel_parchment", sliced=True, raycast=False)],
                  tips, active=False)
    return node("Chapter%d" % (a + 1), [rect(0, 0, 160, 780), image("sprites/ui/card_frame", sliced=True),
                                        {"type": "Button"}], [
        node("RollTop", [rect(0, 380, 176, 20), image(color="#2a1a14", raycast=False)]),
        node("RollBottom", [rect(0, -380, 176, 20), image(color="#2a1a14", raycast=False)]),
        node("Title", [rect(0, 300, 144, 90), text(CHAPTERS[a]["tips1"] if a < len(CHAPTERS) else "", 28,
                                                  PARCHMENT_TEXT, bold=True)]),
        node("Plate", [rect(0, 140, 136, 136), image("sprites/ui/panel_lacquer", sliced=True, raycast=False)], [
            node("Art", [rect(0, 0, 124, 124), image("sprites/" + CHAPTER_ART[a % len(CHAPTER_ART)] + "_move_0",
                                                     raycast=False, aspect=True)])]),
        node("Hint", [rect(0, -120, 140, 80), text("点击\n查看详情", 22, "#6b5539")]),
        node("Lock", [stretch(), image(color="#00000070", raycast=False)], [
            node("Icon", [rect(0, 140, 72, 72), image("sprites/ui/icon_lock", raycast=False)]),
            node("Text", [rect(0, 44, 140, 40), text("未解锁", 26, LACQUER_TEXT, bold=True, outline=2)])]),
        detail,
        point,
    ])


def chapter_view():
    count = len(CHAPTERS)
    # Chapter 1 sits at the right end and the road runs leftwards, as a hand
    # scroll is read: the list's positions (GameData.ChapterPos) count from there.
    cards = [chapter_card(a) for a in reversed(range(count))]
    scroll = node("Scroll", [rect(0, 70, 720, 830), {"type": "ScrollView", "content": CHAPTER + "/Scroll/Content",
                                                     "horizontal": True, "vertical": False}], [
        node("Content", [rect(0, 0, 0, 830, anchor=(0, 0.5), pivot=(0, 0.5)),
                         {"type": "LayoutGroup", "kind": "horizontal", "spacing": 16, "paddingLeft": 24,
                          "paddingRight": 24, "childAlignment": "middleLeft", "fitContent": True}], cards)])
    return node("ChapterView", [stretch(), {"type": "ChapterView", "scroll": CHAPTER + "/Scroll",
                                           "AllChapter": [CHAPTER + "/Scroll/Content/Chapter%d" % (a + 1)
                                                          for a in range(count)],
                                           "EneterView": MAIN, "ReturnButton": CHAPTER + "/ReturnBtn",
                                           "StartButton": CHAPTER + "/StartBtn"}], [
        node("Backdrop", [stretch(), image("sprites/map/ground_fine", color="#5a6a60", raycast=False)]),
        node("TitleBar", [rect(0, -76, 360, 88, anchor=(0.5, 1)), image("sprites/ui/titlebar_gold", sliced=True,
                                                                       raycast=False)],
             [node("Text", [stretch(), text("选择章节", 40, GOLD, bold=True)])]),
        button("ReturnBtn", "返回", 94, -76, 140, 88, "lacquer", 32, anchor=(0, 1)),
        scroll,
        label("Hint", "左右滑动选择章节，点击卷轴查看详情", 0, -398, 672, 40, 24, LACQUER_TEXT),
        button("StartBtn", "开始挑战", 0, -500, 400, 112, "gold", 44),
    ], active=False)


def cultivation():
    root = "Canvas/RenWuPeiYang"
    box = root + "/Box"
    attrs = []
    for i, a in enumerate(ATTRIBUTES):
        x = -256 + 128 * i
        attrs.append(node("Atribute%d" % a["id"], [rect(x, 330, 116, 150), image("sprites/ui/btn_lacquer", sliced=True),
                                                  {"type": "Button"}], [
            node("Icon", [rect(0, 16, 88, 88), image("UI/RenWuYangCheng/" + a["res"], raycast=False)]),
            node("Name", [rect(0, -50, 112, 36), text(a["name"], 24, LACQUER_TEXT, bold=True)]),
            gold_border("Select", 126, 160, 5, children=[
                node("Mark", [rect(0, 84, 40, 40), image("sprites/ui/point", raycast=False)])]),
        ]))
    card = node("Card", [rect(0, -20, 600, 420), image("sprites/ui/panel_lacquer", sliced=True, raycast=False)], [
        node("IconPlate", [rect(0, 108, 176, 176), image("sprites/ui/card_frame", sliced=True, raycast=False)], [
            node("ZiLiIcon", [rect(0, 0, 144, 144), image("UI/RenWuYangCheng/jingang", raycast=False)])]),
        label("Title", "", 0, -22, 560, 52, 36, LACQUER_TEXT, bold=True),
        label("ZiLiVal", "LV1", 0, -80, 300, 52, 40, GOLD, bold=True, outline=2),
        label("AddBuftitle", "", 0, -140, 560, 48, 28, "#c8f0d8"),
    ])
    return panel("RenWuPeiYang", "人物培养", components=[{
        "type": "RenWuPeiYang", "AllAtribute": [box + "/Attributes/Atribute%d" % a["id"] for a in ATTRIBUTES],
        "ZiLiIcon": box + "/Card/IconPlate/ZiLiIcon", "ZiLiVal": box + "/Card/ZiLiVal", "Title": box + "/Card/Title",
        "AddBuftitle": box + "/Card/AddBuftitle", "RuiJinVal": box + "/Price/RuiJinVal",
        "TitleRuiJinVal": box + "/Have/TitleRuiJinVal", "ShengManji": box + "/ShengManji",
        "BtnShengJi": box + "/BtnShengJi", "entergameview": MAIN}], box_children=[
        currency("Have", "sprites/ui/icon_gold", "TitleRuiJinVal", 0, 440, 300, caption=None),
        label("HaveCaption", "拥有锐金", -250, 440, 120, 40, 24, PARCHMENT_TEXT),
        node("Attributes", [rect(0, 0, 672, 1100)], attrs),
        label("Choose", "选择要修炼的属性", 0, 232, 600, 36, 24, "#6b5539"),
        card,
        node("Price", [rect(0, -290, 300, 60)], [
            node("Icon", [rect(-60, 0, 52, 52), image("sprites/ui/icon_gold", raycast=False)]),
            node("RuiJinVal", [rect(56, 0, 160, 56), text("X0", 34, PARCHMENT_TEXT, "middleLeft", bold=True)])]),
        label("PriceCaption", "升级消耗", -220, -290, 140, 40, 24, "#6b5539"),
        button("BtnShengJi", "升 级", 0, -400, 320, 108, "gold", 44),
        node("ShengManji", [rect(0, -340, 360, 110), image("sprites/ui/titlebar_gold", sliced=True, raycast=False)],
             [node("Text", [stretch(), text("已修至圆满", 40, GOLD, bold=True)])], active=False),
    ])


def weapons():
    root = "Canvas/WeaponView"
    box = root + "/Box"
    bg = box + "/bg"
    pictures = []
    for i, w in enumerate(WEAPONS):
        pictures.append(node("Dao%d" % (i + 1), [rect(0, 10, 280, 280), image("sprites/ui/weapon_" + w["res"],
                                                                               raycast=False)], active=(i == 0)))
    for i, w in enumerate(WEAPONS[1:], start=2):
        pictures.append(node("Dao_%d" % i, [rect(0, 10, 280, 280), image("sprites/ui/weapon_" + w["res"] + "_locked",
                                                                          raycast=False)], active=False))
    burst = node("BaoPo", [rect(0, 10, 420, 420), image("sprites/ui/baopo_0", raycast=False),
                           {"type": "AnimationPlayer", "unscaledTime": True, "states": [
                               {"name": "play", "length": 0.4, "frames": [
                                   {"t": i / 15, "sprite": "sprites/ui/baopo_%d" % i} for i in range(6)],
                                "scale": [{"t": 0, "v": [0.8, 0.8]}, {"t": 0.4, "v": [1.15, 1.15]}]}]}],
                 active=False)
    stars = []
    for k in range(1, 6):
        x = -124 + 62 * (k - 1)
        stars.append(node("Star_%dBg" % k, [rect(x, 0, 52, 52), image("sprites/ui/star_off", raycast=False)]))
    for k in range(1, 6):
        x = -124 + 62 * (k - 1)
        stars.append(node("Star_%d" % k, [rect(x, 0, 52, 52), image("sprites/ui/star_on", raycast=False)]))
    entries = []
    for i, w in enumerate(WEAPONS):
        y = 320 - i * 196
        entries.append(node("WuQi%d" % (i + 1), [rect(0, y, 600, 170), image("sprites/ui/panel_lacquer", sliced=True,
                                                                            raycast=False)], [
            node("Picture", [rect(-220, 0, 136, 136), image("sprites/ui/weapon_" + w["res"], raycast=False)]),
            node("name", [rect(-20, 28, 240, 52), text("", 36, GOLD, "middleLeft", bold=True)]),
            node("shifoujiesuo", [rect(-20, -30, 240, 44), text("", 26, LACQUER_TEXT, "middleLeft")]),
            button("Button", "使用", 200, 0, 160, 92, "jade", 34),
            node("Image", [rect(200, 0, 170, 92)], [
                node("Check", [rect(-52, 0, 60, 60), image("sprites/ui/icon_check", raycast=False)]),
                node("Text", [rect(28, 0, 110, 50), text("使用中", 28, "#8fe3a8", bold=True)])], active=False),
        ]))
    skin = node("SkinView", [stretch()], [
        node("Dimmer", [stretch(), image("sprites/ui/dimmer", color="#000000b4", sliced=True)]),
        node("Box", [rect(0, 0, 672, 1100), image("sprites/ui/panel_parchment", sliced=True), open_anim()], [
            node("Frame", [stretch(-6, -6, -6, -6), image("sprites/ui/frame_lacquer", sliced=True, raycast=False)]),
            node("TitleBar", [rect(0, 542, 440, 84), image("sprites/ui/titlebar_gold", sliced=True, raycast=False)],
                 [node("Text", [stretch(), text("神兵图鉴", 40, GOLD, bold=True)])]),
            icon_button("Close", "sprites/ui/icon_close", 292, 506, 88, extra=[switch(hide=[root + "/SkinView"])]),
            label("Hint", "选择出战的神兵，侠客随之更换", 0, 440, 600, 40, 26, "#6b5539"),
        ] + entries + [
            button("Back", "返回", 0, -460, 240, 96, "lacquer", 34, extra=[switch(hide=[root + "/SkinView"])]),
        ]),
    ], active=False)
    return panel("WeaponView", "神兵", components=[{
        "type": "WeaponView", "WeaponName": box + "/WeaponName", "BuffName": box + "/BuffName",
        "Descript": box + "/Descript", "YongYouLinghunVal": box + "/YongYou/YongYouLinghunVal",
        **{"Star_%dBg" % k: box + "/Stars/Star_%dBg" % k for k in range(1, 6)},
        **{"Star_%d" % k: box + "/Stars/Star_%d" % k for k in range(1, 6)},
        "Slidebg": box + "/Slidebg", "SliderImg": box + "/Slidebg/SliderImg", "RateText": box + "/Slidebg/RateText",
        "Btnlvup": box + "/Btnlvup", "YongYou": box + "/YongYou", "ManJi": box + "/ManJi",
        "WeiJieSuo": bg + "/WeiJieSuo",
        **{"Dao%d" % (i + 1): bg + "/Dao%d" % (i + 1) for i in range(len(WEAPONS))},
        **{"Dao_%d" % i: bg + "/Dao_%d" % i for i in range(2, len(WEAPONS) + 1)},
        "BaoPo": bg + "/BaoPo", "SkinView": root + "/SkinView",
        "AllWuQi": [root + "/SkinView/Box/WuQi%d" % (i + 1) for i in range(len(WEAPONS))],
        "BtnLeft": bg + "/BtnLeft", "BtnRight": bg + "/BtnRight", "BtnSkin": box + "/BtnSkin"}], box_children=[
        node("bg", [rect(0, 250, 600, 400), image("sprites/ui/panel_lacquer", sliced=True, raycast=False)], pictures + [
            node("WeiJieSuo", [rect(0, -150, 300, 64), image("sprites/ui/panel_parchment", sliced=True, raycast=False)], [
                node("Icon", [rect(-100, 0, 52, 52), image("sprites/ui/icon_lock", raycast=False)]),
                node("Text", [rect(24, 0, 190, 52), text("未解锁", 32, DANGER, bold=True)]),
                label("Hint", "将上一把神兵铸魂至满级即可解锁", 0, -336, 600, 40, 26, "#6b5539")], active=False),
            icon_button("BtnLeft", "sprites/ui/icon_arrow_left", -250, 0, 88),
            icon_button("BtnRight", "sprites/ui/icon_arrow_right", 250, 0, 88),
            burst,
        ]),
        label("WeaponName", "", 0, 6, 600, 60, 44, PARCHMENT_TEXT, bold=True),
        node("Stars", [rect(0, -52, 320, 56)], stars),
        label("BuffName", "", 0, -106, 600, 44, 30, "#7a2e1e", bold=True),
        label("Descript", "", 0, -160, 560, 60, 28, PARCHMENT_TEXT),
        node("Slidebg", [rect(0, -236, 480, 34), image("sprites/ui/bar_back", sliced=True, raycast=False)], [
            node("SliderImg", [stretch(), image("sprites/ui/bar_gold_fill", sliced=True, raycast=False,
                                                  fillMethod="horizontal", fillAmount=0)]),
            node("RateText", [stretch(), text("0/0", 24, WHITE, bold=True, outline=2)]),
            label("SlideCaption", "铸魂进度", 0, 36, 300, 34, 22, "#6b5539")]),
        node("YongYou", [rect(0, -296, 480, 52)], [
            node("Caption", [rect(-110, 0, 170, 48), text("拥有灵魂", 26, PARCHMENT_TEXT, "middleRight")]),
            node("Icon", [rect(0, 0, 48, 48), image("sprites/ui/icon_linghun", raycast=False)]),
            node("YongYouLinghunVal", [rect(120, 0, 180, 48), text("0", 32, "#7a2e1e", "middleLeft", bold=True)])]),
        node("ManJi", [rect(0, -260, 360, 100), image("sprites/ui/titlebar_gold", sliced=True, raycast=False)],
             [node("Text", [stretch(), text("已铸至满级", 40, GOLD, bold=True)])], active=False),
        button("BtnSkin", "神兵图鉴", -160, -420, 260, 104, "jade", 36),
        button("Btnlvup", "铸 魂", 160, -420, 260, 104, "gold", 40, children=[
            label("SoulHint", "注满灵魂即可升星", 0, -76, 300, 34, 22, "#6b5539")]),
    ], after_box=[skin])


def skills():
    root = "Canvas/SkillView"
    box = root + "/Box"
    buttons = []
    for i in range(SKILL_COUNT):
        col, row_ = i % 5, i // 5
        x, y = -256 + 128 * col, 370 - row_ * 170
        buttons.append(node("Skill%d" % (i + 1), [rect(x, y, 104, 104), image(), {"type": "Button"}], [
            gold_border("Image", 116, 116, 5),
            node("Text", [rect(0, -72, 124, 36), text("", 24, PARCHMENT_TEXT, bold=True)])]))
    frags = []
    names = ["伤害", "暴击", "爆伤", "冷却"]
    for i in range(4):
        x = -234 + 156 * i
        frags.append(node("Frag%d" % (i + 1), [rect(x, 40, 96, 96), image(), {"type": "Button"}], [
            gold_border("Image", 110, 110, 5),
            node("Label", [rect(0, -68, 120, 36), text(names[i], 26, LACQUER_TEXT, bold=True)])]))
    return panel("SkillView", "技能强化", components=[{
        "type": "SkillView", "AllBtnSkill": [box + "/Skills/Skill%d" % (i + 1) for i in range(SKILL_COUNT)],
        "FragBtn": [box + "/Attr/Frags/Frag%d" % (i + 1) for i in range(4)], "Descript": box + "/Attr/Descript",
        "ValueText": box + "/Attr/Sliderbg/ValueText", "SlideImg": box + "/Attr/Sliderbg/SlideImg",
        "Sliderbg": box + "/Attr/Sliderbg", "BtnQiangHua": box + "/Attr/BtnQiangHua",
        "ManjiTips": box + "/Attr/ManjiTips", "LevelText": box + "/Attr/LevelText"}], box_children=[
        node("Skills", [rect(0, 0, 672, 1100)], buttons),
        node("Attr", [rect(0, -230, 620, 560), image("sprites/ui/panel_lacquer", sliced=True, raycast=False)], [
            node("Frags", [rect(0, 160, 620, 240)], frags),
            label("Descript", "", 0, 56, 560, 56, 38, GOLD, bold=True),
            label("LevelText", "", 0, 4, 300, 40, 28, LACQUER_TEXT),
            node("Sliderbg", [rect(20, -64, 440, 36), image("sprites/ui/bar_back", sliced=True, raycast=False)], [
                node("SlideImg", [stretch(), image("sprites/ui/bar_exp_fill", sliced=True, raycast=False,
                                                    fillMethod="horizontal", fillAmount=0)]),
                node("ValueText", [stretch(), text("0/0", 24, WHITE, bold=True, outline=2)]),
                node("Icon", [rect(-252, 0, 52, 52), image("sprites/ui/icon_suipian", raycast=False)])]),
            button("BtnQiangHua", "强 化", 0, -180, 300, 108, "gold", 44),
            node("ManjiTips", [rect(0, -120, 360, 100), image("sprites/ui/titlebar_gold", sliced=True, raycast=False)],
                 [node("Text", [stretch(), text("已强化至满级", 36, GOLD, bold=True)])], active=False),
        ]),
    ])


def chest_anim(n):
    return {"type": "AnimationPlayer", "defaultState": "idel", "unscaledTime": True, "states": [
        {"name": "idel", "length": 0.1, "frames": [{"t": 0, "sprite": "sprites/ui/chest_%d_closed" % n}]},
        {"name": "play", "length": 5 / 12, "frames": [
            {"t": 0, "sprite": "sprites/ui/chest_%d_closed" % n},
            {"t": 1 / 12, "sprite": "sprites/ui/chest_%d_play_0" % n},
            {"t": 2 / 12, "sprite": "sprites/ui/chest_%d_play_1" % n},
            {"t": 3 / 12, "sprite": "sprites/ui/chest_%d_play_2" % n},
            {"t": 4 / 12, "sprite": "sprites/ui/chest_%d_open" % n}],
         "scale": [{"t": 0, "v": [1, 1]}, {"t": 0.2, "v": [1.12, 1.12]}, {"t": 5 / 12, "v": [1, 1]}]}]}


def shop():
    root = "Canvas/ShopView"
    box = root + "/Box"
    goods = [
        ("WuPin1", -160, 200, 2, "灵石宝匣", "观看视频，领取灵石", "观看广告", "jade", "LingShiCount", "已领取"),
        ("WuPin2", 160, 200, 1, "天赐奇缘", "机缘未至，敬请期待", "敬请期待", "lacquer", "TCQYCount", "剩余"),
        ("WuPin3", -160, -226, 3, "苍穹宝箱", "开启获得5枚技能碎片", "150", "gold", None, None),
        ("WuPin4", 160, -226, 4, "星辰宝箱", "开启获得12枚技能碎片", "300", "gold", None, None),
    ]
    cards = []
    for name, x, y, chest, title, desc, caption, style, count_name, count_caption in goods:
        price = style == "gold"
        kids = [
            node("Chest", [rect(0, 94, 160, 160), image("sprites/ui/chest_%d_closed" % chest, raycast=False)]),
            label("Name", title, 0, -10, 280, 44, 32, GOLD, bold=True),
            label("Desc", desc, 0, -54, 290, 36, 22, LACQUER_TEXT),
        ]
        btn_kids = []
        if price:
            btn_kids = [node("Icon", [rect(-44, 0, 48, 48), image("sprites/ui/icon_lingshi", raycast=False)])]
        btn = button("Btn" + name, None if price else caption, 0, -136, 220, 88, style, 30, children=btn_kids,
                     interactable=(name != "WuPin2"))
        if price:
            btn["children"].append(node("Text", [rect(46, 0, 110, 60), text(caption, 34, "#3a2a1a", "middleLeft",
                                                                            bold=True)]))
        kids.append(btn)
        if count_name:
            kids.append(node("Count", [rect(0, 174, 260, 32)], [
                node("Caption", [rect(-44, 0, 120, 32), text(count_caption, 22, LACQUER_TEXT, "middleRight")]),
                node(count_name, [rect(64, 0, 90, 32), text("0次", 22, GOLD, "middleLeft", bold=True)])]))
        cards.append(node(name, [rect(x, y, 304, 400), image("sprites/ui/panel_lacquer", sliced=True, raycast=False)],
                          kids))
    result = node("QiuYuanView", [stretch()], [
        node("Dimmer", [stretch(), image("sprites/ui/dimmer", color="#000000b4", sliced=True)]),
        node("Box", [rect(0, 40, 620, 720), image("sprites/ui/panel_parchment", sliced=True), open_anim()], [
            node("Frame", [stretch(-6, -6, -6, -6), image("sprites/ui/frame_lacquer", sliced=True, raycast=False)]),
            node("TitleBar", [rect(0, 352, 420, 84), image("sprites/ui/titlebar_gold", sliced=True, raycast=False)],
                 [node("Text", [stretch(), text("获得碎片", 40, GOLD, bold=True)])]),
            node("Layout", [rect(0, 40, 560, 460), {"type": "LayoutGroup", "kind": "grid", "cellSize": [120, 120],
                                                   "columns": 4, "spacing": 16, "rowSpacing": 16,
                                                   "childAlignment": "middleCenter"}]),
            button("BtnLingQu", "领 取", 0, -280, 280, 104, "gold", 40),
        ]),
    ], active=False)
    chests = []
    for n, anim in ((1, "XiangziAnim1"), (2, "XiangziAnim2"), (3, "XiangziAnim3")):
        art = {1: 1, 2: 3, 3: 4}[n]
        chests.append(node("xiangzi%d" % n, [rect(0, -250, 320, 320), image("sprites/ui/chest_%d_closed" % art),
                                             {"type": "Button", "pressedShade": 0.9}, chest_anim(art)],
                           active=False))
    opening = node("ChouKaAnimView", [stretch()], [
        node("Dimmer", [stretch(), image(color="#0b0f0d")]),
        node("Glow", [rect(0, -250, 560, 560), image("sprites/fx/tajizhen", color="#d9a44140", raycast=False)]),
        label("Hint", "点击宝箱，逐一开启", 0, -480, 600, 44, 30, LACQUER_TEXT, bold=True, outline=2),
    ] + chests, active=False)
    return panel("ShopView", "商店", components=[{
        "type": "ShopView", "Lingshitext": box + "/Have/Lingshitext",
        "LingShiCount": box + "/WuPin1/Count/LingShiCount", "TCQYCount": box + "/WuPin2/Count/TCQYCount",
        "QiuYuanView": root + "/QiuYuanView", "Layout": root + "/QiuYuanView/Box/Layout",
        "SuiPianItem": "Prefabs/UI/SuiPianItem", "ChouKaAnimView": root + "/ChouKaAnimView",
        "XiangziAnim1": root + "/ChouKaAnimView/xiangzi1", "XiangziAnim2": root + "/ChouKaAnimView/xiangzi2",
        "XiangziAnim3": root + "/ChouKaAnimView/xiangzi3", "animitem": "Prefabs/UI/ShopAnimItem",
        "entergameview": MAIN, "BtnWuPin": [box + "/WuPin%d/BtnWuPin%d" % (i, i) for i in range(1, 5)],
        "BtnLingQu": root + "/QiuYuanView/Box/BtnLingQu"}], box_children=[
        currency("Have", "sprites/ui/icon_lingshi", "Lingshitext", 40, 440, 300),
        label("HaveCaption", "拥有灵石", -200, 440, 140, 40, 24, PARCHMENT_TEXT),
        label("Hint", "宝箱中的碎片按稀有程度随机抽取", 0, -482, 600, 36, 22, "#6b5539"),
    ] + cards, after_box=[result, opening])


def achievements():
    root = "Canvas/ChengJiuView"
    box = root + "/Box"
    item = node("Item", [rect(0, 0, 600, 170)], [
        node("NotGet", [stretch(), image("sprites/ui/panel_lacquer", sliced=True, raycast=False)], [
            node("descript", [rect(-76, 38, 416, 70), text("", 26, LACQUER_TEXT, "middleLeft", bold=True)]),
            node("slidebg", [rect(-96, -40, 380, 30), image("sprites/ui/bar_back", sliced=True, raycast=False)], [
                node("slide", [stretch(), image("sprites/ui/bar_gold_fill", sliced=True, raycast=False,
                                                 fillMethod="horizontal", fillAmount=1)]),
                node("progress", [stretch(), text("", 22, WHITE, bold=True, outline=2)])]),
            node("Reward", [rect(200, 44, 150, 40)], [
                node("Icon", [rect(-44, 0, 36, 36), image("sprites/ui/icon_lingshi", raycast=False)]),
                node("Text", [rect(16, 0, 90, 36), text("+20", 26, GOLD, "middleLeft", bold=True)])]),
            button("Get", "领取", 200, -26, 150, 88, "gold", 32, active=False),
            node("weiwancheng", [rect(200, -26, 150, 88)], [
                node("Text", [stretch(), text("未完成", 28, "#9a8a72", bold=True)])]),
        ])], active=False)
    return panel("ChengJiuView", "成就", components=[{
        "type": "ChengJiuView", "Content": box + "/Scroll/Content", "Item": box + "/Item",
        "entergameview": MAIN}], box_children=[
        item,
        node("Scroll", [rect(0, -40, 620, 940), {"type": "ScrollView", "content": box + "/Scroll/Content",
                                                 "horizontal": False, "vertical": True}], [
            node("Content", [rect(0, 0, 620, 0, anchor=(0.5, 1), pivot=(0.5, 1)),
                             {"type": "LayoutGroup", "kind": "vertical", "spacing": 14, "paddingTop": 10,
                              "paddingBottom": 10, "childAlignment": "upperCenter", "fitContent": True}])]),
    ])


def settings():
    root = "Canvas/Setting"
    box = root + "/Box"
    rows = []
    for i, (caption, kai, guan, on, off) in enumerate([
            ("音乐", "YinYueKai", "YinYueGuan", "sprites/ui/icon_music_on", "sprites/ui/icon_music_off"),
            ("音效", "YinXiaoKai", "YinXiaoGuan", "sprites/ui/icon_sound_on", "sprites/ui/icon_sound_off")]):
        y = 180 - i * 150
        rows.append(node("Row%d" % (i + 1), [rect(0, y, 460, 120), image("sprites/ui/panel_lacquer", sliced=True,
                                                                         raycast=False)], [
            label("Caption", caption, -110, 0, 200, 56, 36, LACQUER_TEXT, bold=True),
            node(kai, [rect(130, 0, 176, 92), image("sprites/ui/btn_jade", sliced=True), {"type": "Button"}], [
                node("Icon", [rect(-44, 0, 60, 60), image(on, raycast=False)]),
                node("Text", [rect(28, 0, 80, 50), text("开", 32, WHITE, bold=True)])]),
            node(guan, [rect(130, 0, 176, 92), image("sprites/ui/btn_lacquer", sliced=True), {"type": "Button"}], [
                node("Icon", [rect(-44, 0, 60, 60), image(off, raycast=False)]),
                node("Text", [rect(28, 0, 80, 50), text("关", 32, LACQUER_TEXT, bold=True)])], active=False),
        ]))
    # The language: the button shows the language in use, in its own words,
    # and switches to the other one.
    rows.append(node("Row3", [rect(0, -120, 460, 120), image("sprites/ui/panel_lacquer", sliced=True,
                                                             raycast=False)], [
        label("Caption", "语言", -110, 0, 200, 56, 36, LACQUER_TEXT, bold=True),
        button("YuYan", "简体中文", 130, 0, 176, 92, "gold", 30)]))
    return panel("Setting", "设置", box_w=560, box_h=760, components=[{
        "type": "Setting", "YinYueKai": box + "/Row1/YinYueKai", "YinYueGuan": box + "/Row1/YinYueGuan",
        "YinXiaoKai": box + "/Row2/YinXiaoKai", "YinXiaoGuan": box + "/Row2/YinXiaoGuan",
        "YuYan": box + "/Row3/YuYan"}], box_children=rows + [
        button("Back", "返回", 0, -270, 240, 96, "lacquer", 34, extra=[switch(hide=["Canvas/Setting"])])])


def scene():
    return {"name": "MainScene", "objects": [
        node("Canvas", [{"type": "UiCanvas"}], [
            node("Background", [stretch(), image("sprites/map/ground_fine", color="#8a9a90", raycast=False)]),
            node("Shade", [stretch(), image(color="#1e2a24a0", raycast=False)]),
            main_screen(),
            chapter_view(),
            cultivation(),
            weapons(),
            skills(),
            shop(),
            achievements(),
            settings(),
        ])]}


# --- templates --------------------------------------------------------------

# Centred in the upper third of the screen; more messages stack below.
def tips():
    return {"name": "Tips", "components": [
        rect(0, 213, 600, 104), image("sprites/ui/panel_lacquer", color="#ffffffee", sliced=True, raycast=False),
        {"type": "Tips", "TipText": "TipText"},
        {"type": "AnimationPlayer", "defaultState": "show", "unscaledTime": True, "states": [
            {"name": "show", "length": 1.5, "scale": [{"t": 0, "v": [0.9, 0.9]}, {"t": 0.15, "v": [1, 1]}],
             "offset": [{"t": 0, "v": [0, 0]}, {"t": 0.15, "v": [0, 0]}, {"t": 1.5, "v": [0, 40]}]}]}],
        "children": [node("TipText", [stretch(24, 8, 24, 8), text("", 30, LACQUER_TEXT, bold=True)])]}


def suipian_item():
    return {"name": "SuiPianItem", "components": [
        rect(0, 0, 120, 120), image("sprites/ui/card_frame", sliced=True, raycast=False)],
        "children": [node("icon", [rect(0, 0, 96, 96), image("SuiPian/yujian_shanghai", raycast=False)])]}


def shop_anim_item():
    return {"name": "ShopAnimItem", "components": [
        rect(0, -250, 160, 160), image("SuiPian/yujian_shanghai", raycast=False),
        {"type": "AnimationPlayer", "unscaledTime": True, "states": [
            {"name": "Move", "length": 0.6,
             "offset": [{"t": 0, "v": [0, 0]}, {"t": 0.6, "v": [0, 430]}],
             "scale": [{"t": 0, "v": [0.3, 0.3]}, {"t": 0.6, "v": [1.4, 1.4]}],
             "color": [{"t": 0, "v": "#ffffff40"}, {"t": 0.25, "v": "#ffffffff"}]}]}]}


def advert_overlay():
    return {"name": "AdvertOverlay", "components": [
        {"type": "UiCanvas", "sortOrder": 100},
        {"type": "AdvertOverlay", "StatusText": "Panel/StatusText", "RewardText": "Panel/RewardText",
         "CountText": "Panel/Video/CountText", "Bar": "Panel/Bar/Fill", "CloseBtn": "Panel/CloseBtn",
         "Video": "Panel/Video/Picture", "loadSeconds": 0.5, "videoSeconds": 5, "closeAfterReward": 1.2}],
        "children": [
            node("Dimmer", [stretch(), image("sprites/ui/dimmer", color="#000000d8", sliced=True)]),
            node("Panel", [rect(0, 0, 640, 820), image("sprites/ui/panel_lacquer", sliced=True), open_anim()], [
                label("Title", "激励视频", 0, 350, 500, 60, 40, GOLD, bold=True),
                node("Video", [rect(0, 90, 560, 400), image(color="#0d120f")], [
                    node("Picture", [rect(0, 20, 240, 240), image("sprites/ui/chest_2_closed", raycast=False),
                                     {"type": "AnimationPlayer", "defaultState": "play", "unscaledTime": True,
                                      "states": [{"name": "play", "length": 1.2, "loop": True, "frames": [
                                          {"t": 0, "sprite": "sprites/ui/chest_2_closed"},
                                          {"t": 0.3, "sprite": "sprites/ui/chest_2_play_0"},
                                          {"t": 0.5, "sprite": "sprites/ui/chest_2_play_1"},
                                          {"t": 0.7, "sprite": "sprites/ui/chest_2_play_2"},
                                          {"t": 0.9, "sprite": "sprites/ui/chest_2_open"}]}]}], active=False),
                    node("Caption", [rect(0, -150, 520, 44), text("广告", 26, "#9a8a72")]),
                    node("CountText", [rect(210, 164, 120, 48), text("", 30, WHITE, bold=True, outline=2)]),
                ]),
                node("Bar", [rect(0, -140, 520, 26), image("sprites/ui/bar_back", sliced=True, raycast=False)], [
                    node("Fill", [stretch(), image("sprites/ui/bar_gold_fill", sliced=True, raycast=False,
                                                    fillMethod="horizontal", fillAmount=0)])]),
                label("StatusText", "广告加载中…", 0, -200, 560, 50, 30, LACQUER_TEXT, bold=True),
                label("RewardText", "", 0, -256, 560, 44, 28, GOLD),
                button("CloseBtn", "关闭", 0, -340, 240, 92, "lacquer", 32),
            ]),
        ]}


def dump_node(n, depth):
    """One object per line, its children below it, indented."""
    pad = "  " * depth
    head = {k: v for k, v in n.items() if k != "children"}
    line = json.dumps(head, ensure_ascii=False, separators=(", ", ": "))
    if "children" not in n:
        return pad + line
    kids = ",\n".join(dump_node(c, depth + 1) for c in n["children"])
    return pad + line[:-1] + ', "children": [\n' + kids + "]}"


def write(path, data):
    full = os.path.join(ASSETS, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    if "objects" in data:
        body = ",\n".join(dump_node(o, 1) for o in data["objects"])
        out = '{"name": "%s", "objects": [\n%s]}\n' % (data["name"], body)
    else:
        out = dump_node(data, 0) + "\n"
    json.loads(out)
    with open(full, "w", encoding="utf-8") as f:
        f.write(out)


if __name__ == "__main__":
    write("scenes/MainScene.json", scene())
    write("Perfab/Tips.json", tips())
    write("Prefabs/UI/SuiPianItem.json", suipian_item())
    write("Prefabs/UI/ShopAnimItem.json", shop_anim_item())
    write("Prefabs/UI/AdvertOverlay.json", advert_overlay())
