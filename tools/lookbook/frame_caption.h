// FrameCaption: one line of text over the top of every frame the lookbook
// takes, saying what she wears and from where, so a contact sheet reads
// without a legend. It is a canvas of its own in the room, drawn by the
// engine with the frame. On a light backing it reads on dark rooms too.
#pragma once

#include <string>

namespace engine::ui {
class Text;
}

namespace lookbook {

class FrameCaption {
public:
    enum class Backing { None, Light };
    explicit FrameCaption(Backing backing);
    void SetText(const std::string& text);

private:
    engine::ui::Text* text_ = nullptr;
};

}  // namespace lookbook
