#pragma once
// A flat picture or plain colour filling its UiRect. A filled image shows
// only the left fillAmount (0..1) of itself (progress bars). A picture that
// is missing draws nothing (the fault is logged once).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Tintable.h"

namespace platform {

struct Picture;

class UiImage final : public Component, public Tintable {
    THRONG_COMPONENT(UiImage)
public:
    Color color{1, 1, 1, 1};
    std::string picture;       // content name, "ui/pictures/truck.png"; empty: plain colour
    bool filled = false;
    float fillAmount = 1;
    bool raycastTarget = true;  // takes pointer presses

    void Fields(FieldVisitor& v) override {
        v("color", color);
        v("picture", picture);
        v("filled", filled);
        v("fillAmount", fillAmount);
        v("raycastTarget", raycastTarget);
    }

    void SetPicture(const std::string& name) { picture = name; }
    void SetFillAmount(float amount);

    // The decoded picture; nullptr for none or a missing one.
    const Picture* LoadedPicture();

    Color GetTint() const override { return color; }
    void SetTint(Color c) override { color = c; }

private:
    std::string loadedName_;
    const Picture* loaded_ = nullptr;
};

}  // namespace platform
