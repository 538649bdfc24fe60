#pragma once
// The device identifier on Android, from the app's Java plugin. Built for
// Android only; every other build logs in with the machine's hardware address.
#ifdef __ANDROID__
#include <jni.h>

#include <string>

class AndroidInterface {
public:
    // A new AndroidInterface on every call; there is no shared instance.
    static AndroidInterface GetInstance() { return AndroidInterface(); }

    // The app's current activity (a local reference; the caller deletes it).
    jobject currentActivity() const;

    // The plugin's identifier for this device: the result of the static
    // method GetSerial(Activity) of the plugin class, "" when the call fails.
    std::string GetAndroidPhoneUnid() const;

    // The Java class that carries GetSerial.
    static constexpr const char* kPluginClass = "com/bladewave/game/DevicePlugin";
};
#endif
