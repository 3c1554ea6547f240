/*
 * Clamps the fill and caches the picture lookup, repeating it only when the name has changed.
 */
#include "platform/ui/UiImage.h"

#include "platform/render/Picture.h"

namespace platform {

void UiImage::SetFillAmount(float amount) { fillAmount = Clamp(amount, 0, 1); }

const Picture* UiImage::LoadedPicture() {
    if (picture != loadedName_) {
        loadedName_ = picture;
        loaded_ = picture.empty() ? nullptr : Picture::Get(picture);
    }
    return loaded_;
}

}  // namespace platform
