// Shader: a linked GL program from GLSL written for both GL 3.3 core and
// GLES 3.0. Sources are written without a #version line; ShaderSource adds
// the right one for the current context, so only that line differs.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine {

// Prefixes "#version 330 core" on desktop GL, "#version 300 es" plus a
// default float precision on GLES.
std::string ShaderSource(std::string_view body);

class Shader {
public:
    static Result<Shader> Create(std::string_view vertexBody, std::string_view fragmentBody);
    Shader() = default;
    ~Shader();
    Shader(Shader&& other) noexcept : program_(other.program_) { other.program_ = 0; }
    Shader& operator=(Shader&& other) noexcept;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void Use() const;
    int Uniform(const char* name) const;
    unsigned program() const { return program_; }

private:
    unsigned program_ = 0;
};

}  // namespace engine
