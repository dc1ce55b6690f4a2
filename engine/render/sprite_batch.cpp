/*
 * Streams a DrawList's vertices into one buffer and walks its commands, rebinding a texture only
 * when it differs from the previous command's. Create sets up the shader, vertex layout and
 * buffers once; Submit does all the drawing, growing the buffers first if the list needs it. Begin
 * and End wrap Submit around the batch's own list and remember the viewport size in between.
 * Submit leaves blending on and depth testing and culling off, so code that draws afterwards must
 * set the state it relies on.
 */
#include "engine/render/sprite_batch.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>

namespace engine {
namespace {

constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec4 uProjection;  // xy: scale, zw: offset (pixels, y down, to clip space)
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition * uProjection.xy + uProjection.zw, 0.0, 1.0);
}
)";

// Multiplying by alpha here is what the GL_ONE source factor in Submit expects: half-transparent
// red (1, 0, 0, 0.5) leaves as (0.5, 0, 0, 0.5).
constexpr const char* kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
    fragColor = vec4(c.rgb * c.a, c.a);
}
)";

}  // namespace

Result<std::unique_ptr<SpriteBatch>> SpriteBatch::Create() {
    auto shader = Shader::Create(kVertexShader, kFragmentShader);
    if (!shader) return Error{shader.error()};
    std::unique_ptr<SpriteBatch> batch(new SpriteBatch());
    batch->shader_ = std::move(*shader);
    batch->projectionLocation_ = batch->shader_.Uniform("uProjection");
    batch->shader_.Use();
    // glUniform acts on the program in use, hence the Use above. The value stays with the program,
    // so unit 0 is set once and Submit binds its textures there.
    glUniform1i(batch->shader_.Uniform("uTexture"), 0);

    GLuint vao = 0, buffers[2] = {0, 0};
    glGenVertexArrays(1, &vao);
    glGenBuffers(2, buffers);
    batch->vao_ = vao;
    batch->vbo_ = buffers[0];
    batch->ebo_ = buffers[1];
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, batch->vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, rgba)));
    // The vertex array records this binding and, through the pointer calls above, the vertex
    // buffer. It must still be bound here; later, binding it alone restores the layout and the
    // indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch->ebo_);
    glBindVertexArray(0);

    // Commands without a texture sample this white pixel, so their vertex colour is multiplied by
    // 1 and the same shader serves them.
    Image white(1, 1, 4);
    white.pixels = {255, 255, 255, 255};
    batch->white_ = Texture::FromImage(std::move(white), KeepPixels::Yes);
    batch->EnsureCapacity(256);
    return batch;
}

SpriteBatch::~SpriteBatch() {
    GLuint buffers[2] = {vbo_, ebo_};
    glDeleteBuffers(2, buffers);
    GLuint vao = vao_;
    glDeleteVertexArrays(1, &vao);
}

// Grows both buffers by doubling, starting at 256 quads: from 256, a list of 600 goes through 512
// to 1024. The vertex storage is replaced without copying, so this must run before vertices are
// uploaded.
void SpriteBatch::EnsureCapacity(std::size_t quads) {
    if (quads <= quadCapacity_) return;
    std::size_t capacity = std::max<std::size_t>(quadCapacity_ * 2, 256);
    while (capacity < quads) capacity *= 2;
    // 32-bit indices: a full-screen scroll list can pass 16k quads.
    std::vector<std::uint32_t> indices(capacity * 6);
    for (std::size_t q = 0; q < capacity; ++q) {
        const auto base = std::uint32_t(q * 4);
        // Each quad is two triangles over its four corners; quad 1 becomes 4, 5, 6, 6, 7, 4. The
        // pattern does not depend on what is drawn, so the indices are rewritten only on growth.
        const std::uint32_t pattern[6] = {base, base + 1, base + 2, base + 2, base + 3, base};
        std::copy(pattern, pattern + 6, indices.begin() + std::ptrdiff_t(q * 6));
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * 4 * sizeof(SpriteVertex)), nullptr, GL_STREAM_DRAW);
    glBindVertexArray(0);
    quadCapacity_ = capacity;
}

void SpriteBatch::Begin(int viewportWidth, int viewportHeight) {
    viewportWidth_ = viewportWidth;
    viewportHeight_ = viewportHeight;
    list_.Clear();
}

void SpriteBatch::End() {
    Submit(list_, viewportWidth_, viewportHeight_);
    list_.Clear();
}

void SpriteBatch::Submit(const DrawList& list, int viewportWidth, int viewportHeight) {
    // Besides skipping needless work, this keeps a zero viewport size out of the divisions in the
    // projection below.
    if (list.commands().empty() || viewportWidth <= 0 || viewportHeight <= 0) return;
    // Growing ends with the vertex array unbound, so it has to come before the bind below.
    EnsureCapacity(list.quadCount());

    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Orphan the buffer so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadCapacity_ * 4 * sizeof(SpriteVertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(list.vertices().size() * sizeof(SpriteVertex)),
                    list.vertices().data());

    shader_.Use();
    // For an 800 x 600 viewport, x = 0 maps to -1 and x = 800 to 800 * 2 / 800 - 1 = 1, while y =
    // 0 maps to 1 and y = 600 to -1, which flips y.
    glUniform4f(projectionLocation_, 2.0f / float(viewportWidth), -2.0f / float(viewportHeight), -1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Starting from null makes the first command bind its texture, whatever was bound before this
    // call.
    const Texture* bound = nullptr;
    bool scissor = false;
    for (const DrawCmd& cmd : list.commands()) {
        const Texture* texture = cmd.texture ? cmd.texture : white_.get();
        if (texture != bound) {
            texture->Bind(0);
            bound = texture;
        }
        if (cmd.clip) {
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            // Scissor boxes count from the bottom-left; round outwards to whole pixels.
            const int x0 = int(std::floor(cmd.clip->x)), x1 = int(std::ceil(cmd.clip->right()));
            const int y0 = int(std::floor(cmd.clip->y)), y1 = int(std::ceil(cmd.clip->bottom()));
            // With a viewport 600 high, a clip from y = 10.5 to 50.2 rounds to 10 and 51, so the
            // box starts at 600 - 51 = 549 and is 41 high.
            glScissor(x0, viewportHeight - y1, x1 - x0, y1 - y0);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        // With an element buffer bound, the last argument is a byte offset: firstQuad = 10 starts
        // at 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(std::size_t(cmd.firstQuad) * 6 * sizeof(std::uint32_t)));
        ++stats_.drawCalls;
        stats_.quads += int(cmd.quadCount);
    }
    // A scissor left on would also cut later draws and clears.
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

}  // namespace engine
