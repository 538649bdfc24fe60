/*
 * Asks the app's Java plugin over JNI for the device identifier. The path runs from the VM's
 * environment to the plugin class, its static method and the returned string. A step that fails
 * leaves the result empty, and each local reference obtained on the way is deleted before
 * returning.
 */
#include "net/AndroidInterface.h"

#ifdef __ANDROID__
#include "engine/core/Log.h"

// The SDL activity glue owns the Java VM; these two come from it.
extern "C" void* SDL_AndroidGetJNIEnv(void);
extern "C" void* SDL_AndroidGetActivity(void);

namespace {
JNIEnv* Env() { return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()); }

// JNI allows hardly any calls while a Java exception is pending, so this runs after each failed
// lookup and after the Java call itself.
void ClearPendingException(JNIEnv* env) {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
}
}  // namespace

jobject AndroidInterface::currentActivity() const { return static_cast<jobject>(SDL_AndroidGetActivity()); }

std::string AndroidInterface::GetAndroidPhoneUnid() const {
    JNIEnv* env = Env();
    if (!env) return "";
    std::string id;
    jobject activity = currentActivity();
    jclass plugin = env->FindClass(kPluginClass);
    if (!plugin) {
        ClearPendingException(env);
        engine::Log("AndroidInterface: the plugin class is missing");
    } else {
        jmethodID getSerial = env->GetStaticMethodID(plugin, "GetSerial", "(Landroid/app/Activity;)Ljava/lang/String;");
        if (!getSerial) {
            ClearPendingException(env);
            engine::Log("AndroidInterface: GetSerial is missing");
        } else {
            auto serial = static_cast<jstring>(env->CallStaticObjectMethod(plugin, getSerial, activity));
            // If GetSerial threw, the result is null, so `id` stays empty.
            ClearPendingException(env);
            if (serial) {
                const char* chars = env->GetStringUTFChars(serial, nullptr);
                if (chars) {
                    // Copied before the release below, which ends the life of `chars`.
                    id = chars;
                    env->ReleaseStringUTFChars(serial, chars);
                }
                env->DeleteLocalRef(serial);
            }
        }
        env->DeleteLocalRef(plugin);
    }
    if (activity) env->DeleteLocalRef(activity);
    return id;
}
#endif
