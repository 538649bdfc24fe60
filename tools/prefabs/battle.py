#!/usr/bin/env python3
"""Writes the battle's object templates under assets/Prefabs/: every enemy
and boss named by the enemy table, the four heroes, the ground tile, the
experience gem, the prop drops, the damage number and the death puff.

    python3 tools/prefabs/battle.py

The templates are data; this script only keeps the many near-identical ones
consistent. Picture sizes come from assets/sprites/sprites.json.
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"
PREFABS = ASSETS / "Prefabs"
SPRITES = json.loads((ASSETS / "sprites" / "sprites.json").read_text())

# Weapons in the order of the account's weapon list (the weapon table's ids).
WEAPONS = ["qinggang", "chixiao", "zhanlu", "xuanyuan"]

# Draw order: ground, then pickups, creatures, the hero, effects on top.
ORDER_GROUND, ORDER_PICKUP, ORDER_ENEMY, ORDER_HERO, ORDER_HERO_FX, ORDER_BAR, ORDER_TEXT = -100, 5, 10, 20, 25, 30, 50

# Trigger layers: enemies and bosses sit on their own layer and do not touch
# each other (nothing happens when two of them meet, and a crowd makes many
# such pairs); everything else stays on layer 0, touching every layer.
LAYER_CREATURE = 1
ALL_LAYERS = 0xFFFFFFFF


def frames(prefix, count, fps, t0=0.0):
    return [{"t": round(t0 + i / fps, 4), "sprite": f"{prefix}_{i}"} for i in range(count)]


def world_size(path):
    s = SPRITES.get(path)
    return (s["w"] / 64.0, s["h"] / 64.0) if s else (1.0, 1.0)


def overlays_off():
    return [{"t": 0, "path": "BingDongFx", "on": False}, {"t": 0, "path": "ZhongDuFx", "on": False}]


def creature(name, folder, tag, boss):
    base = f"sprites/{folder}/{name}"
    w, h = world_size(f"{base}_move_0")
    move = {"name": "Move", "length": 0.5, "loop": True, "frames": frames(f"{base}_move", 4, 8),
            "active": overlays_off()}
    states = [
        move,
        {"name": "Idel", "length": 0.1, "next": "Move", "frames": [{"t": 0, "sprite": f"{base}_move_0"}],
         "active": overlays_off()},
        # The hit flash: the white hurt picture for 0.08 s, then on its way again.
        {"name": "Hurt", "length": 0.08, "next": "Move", "frames": [{"t": 0, "sprite": f"{base}_hurt"}],
         "active": overlays_off()},
        # Frozen: the player's speed is 0 while frozen, so this pose holds.
        {"name": "BingDong", "length": 0.5, "loop": True, "frames": [{"t": 0, "sprite": f"{base}_move_0"}],
         "color": [{"t": 0, "v": "#8fe3ff"}],
         "active": [{"t": 0, "path": "BingDongFx", "on": True}, {"t": 0, "path": "ZhongDuFx", "on": False}]},
        {"name": "ZhongDu", "length": 0.5, "loop": True, "frames": frames(f"{base}_move", 4, 8),
         "color": [{"t": 0, "v": "#b8f08a"}],
         "active": [{"t": 0, "path": "ZhongDuFx", "on": True}, {"t": 0, "path": "BingDongFx", "on": False}]},
    ]
    if boss:
        # Bosses sink and fade over the 2 seconds before they are removed.
        states.append({"name": "Die", "length": 2, "frames": frames(f"{base}_die", 4, 2),
                       "offset": [{"t": 0, "v": [0, 0]}, {"t": 2, "v": [0, -0.6]}],
                       "color": [{"t": 0, "v": "#ffffffff"}, {"t": 2, "v": "#ffffff00"}],
                       "active": overlays_off()})
    overlay_scale = [w / 1.5, h / 1.5, 1]
    children = [
        {"name": "BingDongFx", "active": False, "scale": overlay_scale, "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/fx/bingdong_0", "order": ORDER_ENEMY + 1},
            {"type": "AnimationPlayer", "defaultState": "BingDong", "states": [
                {"name": "BingDong", "length": 0.5, "loop": True, "frames": frames("sprites/fx/bingdong", 2, 4)}]}]},
        {"name": "ZhongDuFx", "active": False, "scale": overlay_scale, "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/fx/zhongdu_0", "order": ORDER_ENEMY + 1},
            {"type": "AnimationPlayer", "defaultState": "ZhongDu", "states": [
                {"name": "ZhongDu", "length": 0.5, "loop": True, "frames": frames("sprites/fx/zhongdu", 4, 8)}]}]},
    ]
    # The body is about three quarters of the picture.
    return {
        "name": name, "tag": tag,
        "components": [
            {"type": "SpriteRenderer", "sprite": f"{base}_move_0", "order": ORDER_ENEMY + (2 if boss else 0)},
            {"type": "AnimationPlayer", "defaultState": "Move", "states": states},
            {"type": "BoxTrigger", "size": [round(w * 0.7, 3), round(h * 0.75, 3)],
             "layer": LAYER_CREATURE, "mask": ALL_LAYERS & ~(1 << LAYER_CREATURE)},
            {"type": "NavAgent", "stopDistance": 0.3},
            {"type": "EnemyController", "defense": 0, "HurtText": "Prefabs/HurtText"},
        ],
        "children": children,
    }


def hero(weapon):
    body = f"sprites/hero/hero_{weapon}"
    arc = f"sprites/hero/arc_{weapon}"
    return {
        "name": f"Hero_{weapon}", "tag": "Player",
        "components": [
            {"type": "PlayerController", "HpSp": "HpBG/HpSp", "animator": "Body", "animatorhurt": "Hurt",
             "AnimHeal": "Heal"},
            {"type": "CircleTrigger", "radius": 0.45, "offset": [0, -0.1]},
        ],
        "children": [
            {"name": "Body", "components": [
                {"type": "SpriteRenderer", "sprite": f"{body}_idle_0", "order": ORDER_HERO},
                {"type": "AnimationPlayer", "defaultState": "Idel", "states": [
                    {"name": "Idel", "length": 1, "loop": True, "frames": frames(f"{body}_idle", 2, 2)},
                    {"name": "Move", "length": 0.5, "loop": True, "frames": frames(f"{body}_move", 4, 8)},
                    # The swing: the blade's area is out for the 0.25 s of the arc.
                    {"name": "Attack", "length": 0.25, "next": "Idel", "frames": frames(f"{body}_attack", 4, 16),
                     "active": [{"t": 0, "path": "Dao", "on": True}, {"t": 0.25, "path": "Dao", "on": False}]},
                ]}],
             "children": [
                 {"name": "Dao", "tag": "Dao", "active": False, "components": [
                     {"type": "SpriteRenderer", "sprite": f"{arc}_0", "order": ORDER_HERO_FX},
                     {"type": "AnimationPlayer", "defaultState": "Attack", "states": [
                         {"name": "Attack", "length": 0.25, "frames": frames(arc, 4, 16),
                          "rotation": [{"t": 0, "v": 40}, {"t": 0.25, "v": -40}]}]},
                     {"type": "CircleTrigger", "radius": 1.4},
                 ]}]},
            {"name": "Hurt", "active": False, "components": [
                {"type": "SpriteRenderer", "order": ORDER_HERO_FX},
                {"type": "AnimationPlayer", "states": [
                    {"name": "Attack", "length": 0.2,
                     "frames": frames("sprites/fx/hurt", 3, 15) + [{"t": 0.2, "sprite": None}]}]}]},
            {"name": "Heal", "components": [
                {"type": "SpriteRenderer", "order": ORDER_HERO_FX},
                {"type": "AnimationPlayer", "states": [
                    {"name": "HuiFu", "length": 0.5,
                     "frames": frames("sprites/fx/huifu", 6, 12) + [{"t": 0.5, "sprite": None}]}]}]},
            # The bar; its strip shrinks toward the bar's left end.
            {"name": "HpBG", "position": [0, 0.75, 0], "components": [
                {"type": "SpriteRenderer", "sprite": "sprites/ui/bar_small_back", "order": ORDER_BAR}],
             "children": [
                 {"name": "HpSp", "position": [-0.5, 0, 0], "components": [{"type": "SpriteRenderer"}],
                  "children": [{"name": "Strip", "position": [0.5, 0, 0], "components": [
                      {"type": "SpriteRenderer", "sprite": "sprites/ui/bar_small_hp", "order": ORDER_BAR + 1}]}]}]},
        ],
    }


def ground_tile():
    # One 40 x 40 map tile: 5 x 5 pieces of the seamless 8-unit ground, and a few details.
    pieces = []
    for i in range(5):
        for j in range(5):
            pieces.append({"name": f"G{i}{j}", "position": [-16 + 8 * i, -16 + 8 * j, 0], "components": [
                {"type": "SpriteRenderer", "sprite": "sprites/map/ground_fine", "order": ORDER_GROUND}]})
    details = [("deco_rock_0", -11, 7), ("deco_rock_1", 9, -13), ("deco_stump_0", 14, 12), ("deco_bones_0", -6, -9),
               ("deco_rock_2", 3, 15), ("deco_lantern_0", -15, -16), ("deco_bones_1", 17, -2)]
    for k, (pic, x, y) in enumerate(details):
        pieces.append({"name": f"D{k}", "position": [x, y, 0], "components": [
            {"type": "SpriteRenderer", "sprite": f"sprites/map/{pic}", "order": ORDER_GROUND + 1}]})
    return {"name": "GroundTile", "components": [{"type": "MapFunction"}], "children": pieces}


def prop_drop(name, plate):
    # The icon (set by InitData) is 0.6 units wide, on its 1-unit plate.
    return {
        "name": name, "scale": [0.4, 0.4, 1],
        "components": [
            {"type": "SpriteRenderer", "order": ORDER_PICKUP + 1},
            {"type": "CircleTrigger", "radius": 1.0},
            {"type": "CommonPropItem" if name != "propitem" else "PropItem"},
        ],
        "children": [{"name": "Plate", "position": [0, -0.25, 0], "scale": [2.5, 2.5, 1], "components": [
            {"type": "SpriteRenderer", "sprite": f"sprites/pickup/plate_{plate}_0", "order": ORDER_PICKUP},
            {"type": "AnimationPlayer", "defaultState": "Glow", "states": [
                {"name": "Glow", "length": 0.6667, "loop": True, "frames": frames(f"sprites/pickup/plate_{plate}", 2, 3)}]}]}],
    }


def others():
    return {
        "JingYan": {"name": "JingYan", "tag": "JingYan", "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/pickup/jingyan_0", "order": ORDER_PICKUP},
            {"type": "AnimationPlayer", "defaultState": "Twinkle", "states": [
                {"name": "Twinkle", "length": 0.6667, "loop": True, "frames": frames("sprites/pickup/jingyan", 4, 6)}]},
            {"type": "CircleTrigger", "radius": 0.2},
            {"type": "JingYanItem"}]},
        "ZiProp": prop_drop("ZiProp", "purple"),
        "LanProp": prop_drop("LanProp", "blue"),
        "LveProp": prop_drop("LveProp", "green"),
        "propitem": prop_drop("propitem", "super"),
        # The number floats up 0.6 units and fades over its second. One object:
        # a busy battle shows thousands of them a second.
        "HurtText": {"name": "HurtText", "active": False, "components": [
            {"type": "Text", "text": "0", "fontSize": 30, "bold": True, "outline": 3,
             "color": "#ffffff", "order": ORDER_TEXT},
            {"type": "AnimationPlayer", "defaultState": "Float", "states": [
                {"name": "Float", "length": 1, "offset": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [0, 0.6]}],
                 "color": [{"t": 0, "v": "#ffffffff"}, {"t": 0.4, "v": "#ffffffff"}, {"t": 1, "v": "#ffffff00"}]}]}]},
        "DiePuff": {"name": "DiePuff", "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/fx/puff_0", "order": ORDER_ENEMY + 3},
            {"type": "AnimationPlayer", "defaultState": "Puff", "states": [
                {"name": "Puff", "length": 0.3333, "frames": frames("sprites/fx/puff", 5, 15)}]},
            {"type": "DestorySelf"}]},
        "GroundTile": ground_tile(),
    }


def write(name, node):
    path = PREFABS / f"{name}.json"
    path.write_text(json.dumps(node, ensure_ascii=False, indent=1) + "\n")


def main():
    PREFABS.mkdir(exist_ok=True)
    enemies = json.loads((ASSETS / "tables" / "EnemyJson.json").read_text())["data"]
    boss_ids = {r["Boss"] for r in json.loads((ASSETS / "tables" / "RushBossJson.json").read_text())["data"]}
    for e in enemies:
        boss = e["id"] in boss_ids
        write(e["perfab"], creature(e["perfab"], "boss" if boss else "enemy", "Boss" if boss else "Enemy", boss))
    for w in WEAPONS:
        write(f"Hero_{w}", hero(w))
    for name, node in others().items():
        write(name, node)


if __name__ == "__main__":
    main()
