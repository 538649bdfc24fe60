#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Fields.h"

namespace engine {

class Sprite;

// One named state of an animation player: its length and keyframed tracks.
// Tracks change the object relative to where it stands (offset and rotation
// are added, scale multiplies), the colour tints its picture or text, and
// frames swap its picture. Keys are {"t": seconds, "v": value}; values
// between keys are linear, frames and switches hold until the next key.
//
//   {"name": "Move", "length": 1, "loop": false, "next": "",
//    "offset": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [0, 0.6]}],
//    "color": [{"t": 0, "v": "#ffffffff"}, {"t": 1, "v": "#ffffff00"}],
//    "frames": [{"t": 0, "sprite": "Effects/hit_1"}, {"t": 0.1, "sprite": "Effects/hit_2"}],
//    "active": [{"t": 0.05, "path": "Dao", "on": true}],
//    "events": [{"t": 0.1, "name": "Hit"}]}
struct AnimationState {
    struct FloatKey {
        float t = 0, value = 0;
        void Fields(FieldVisitor& v) {
            v("t", t);
            v("v", value);
        }
    };
    struct Vec2Key {
        float t = 0;
        Vec2 value;
        void Fields(FieldVisitor& v) {
            v("t", t);
            v("v", value);
        }
    };
    struct ColorKey {
        float t = 0;
        Color value;
        void Fields(FieldVisitor& v) {
            v("t", t);
            v("v", value);
        }
    };
    struct FrameKey {
        float t = 0;
        const Sprite* sprite = nullptr;
        void Fields(FieldVisitor& v) {
            v("t", t);
            v("sprite", sprite);
        }
    };
    struct ActiveKey {
        float t = 0;
        std::string path;  // a child of the animated object ("" for none)
        bool on = true;
        void Fields(FieldVisitor& v) {
            v("t", t);
            v("path", path);
            v("on", on);
        }
    };
    struct EventKey {
        float t = 0;
        std::string name;
        void Fields(FieldVisitor& v) {
            v("t", t);
            v("name", name);
        }
    };

    std::string name;
    float length = 1;  // seconds at speed 1
    float speed = 1;   // this state's own speed, times the player's
    bool loop = false;
    std::string next;  // played when this state ends ("" stays on the last pose)
    std::vector<Vec2Key> scale;
    std::vector<FloatKey> rotation;  // degrees, counter-clockwise
    std::vector<ColorKey> color;
    std::vector<Vec2Key> offset;  // added to the local position
    std::vector<FrameKey> frames;
    std::vector<ActiveKey> active;
    std::vector<EventKey> events;

    void Fields(FieldVisitor& v) {
        v("name", name);
        v("length", length);
        v("speed", speed);
        v("loop", loop);
        v("next", next);
        v("scale", scale);
        v("rotation", rotation);
        v("color", color);
        v("offset", offset);
        v("frames", frames);
        v("active", active);
        v("events", events);
    }
};

}  // namespace engine
