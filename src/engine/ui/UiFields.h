#pragma once
// Enum fields written by name in scene and template files:
//
//     enum class FillMethod { None, Horizontal, Vertical, Radial };
//     BW_NAMED_ENUM(engine::FillMethod, "none", "horizontal", "vertical", "radial");
//
// (at global scope, after the enum). Files may also give the number.
#include <string>

#include "engine/scene/Fields.h"

namespace engine::detail {
// Reads a name (any case) or an index into names; fails naming the choices.
int ReadEnumName(const Json& j, FieldReader& r, const char* const* names, int count);
}  // namespace engine::detail

#define BW_NAMED_ENUM(EnumType, ...)                                                                    \
    template <>                                                                                         \
    struct engine::detail::FieldOps<EnumType> {                                                         \
        static constexpr const char* kNames[] = {__VA_ARGS__};                                          \
        static constexpr int kCount = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));             \
        static void Read(void* field, const Json& j, FieldReader& r) {                                  \
            *static_cast<EnumType*>(field) = static_cast<EnumType>(ReadEnumName(j, r, kNames, kCount)); \
        }                                                                                               \
        static void Write(const void* field, Json& j, FieldWriter&) {                                   \
            int i = static_cast<int>(*static_cast<const EnumType*>(field));                             \
            if (i >= 0 && i < kCount) j = kNames[i];                                                    \
            else j = i;                                                                                 \
        }                                                                                               \
        static void Copy(void* dst, const void* src, FieldCopier&) {                                    \
            *static_cast<EnumType*>(dst) = *static_cast<const EnumType*>(src);                          \
        }                                                                                               \
        static const FieldType& Type() {                                                                \
            static const FieldType type{&Read, &Write, &Copy};                                          \
            return type;                                                                                \
        }                                                                                               \
    }
