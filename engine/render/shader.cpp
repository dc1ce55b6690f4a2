/*
 * Compiles a vertex and a fragment body, links them into one GL program and hands it over in a
 * move-only owner. A failure at either step comes back as an Error carrying the driver's log,
 * after the GL objects made so far are deleted. The GL calls need a current context, and so does
 * destroying a Shader that holds a program.
 */
#include "engine/render/shader.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

namespace engine {
namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
              : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating NUL and is 0 when there is no log. One byte is the
    // minimum here; the loop below trims the NUL and trailing newlines.
    std::string log(std::size_t(std::max(length, 1)), '\0');
    isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data())
              : glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

Result<GLuint> Compile(GLenum stage, std::string_view body) {
    const std::string source = ShaderSource(body);
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log belongs to the shader object, so it is read before the delete.
        std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        return Error{fmt::format("{} shader does not compile: {}",
                                 stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log)};
    }
    return shader;
}

}  // namespace

std::string ShaderSource(std::string_view body) {
    const char* header =
        epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\nprecision mediump float;\n";
    return std::string(header) + std::string(body);
}

Result<Shader> Shader::Create(std::string_view vertexBody, std::string_view fragmentBody) {
    auto vs = Compile(GL_VERTEX_SHADER, vertexBody);
    if (!vs) return Error{vs.error()};
    auto fs = Compile(GL_FRAGMENT_SHADER, fragmentBody);
    if (!fs) {
        glDeleteShader(*vs);
        return Error{fs.error()};
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    // An attached shader is only flagged by this call and disappears with the program, so neither
    // path below has shaders left to clean up.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log = InfoLog(program, true);
        glDeleteProgram(program);
        return Error{fmt::format("shader program does not link: {}", log)};
    }
    Shader shader;
    shader.program_ = program;
    return shader;
}

Shader::~Shader() {
    if (program_) glDeleteProgram(program_);
}

Shader& Shader::operator=(Shader&& other) noexcept {
    if (this != &other) {
        if (program_) glDeleteProgram(program_);
        program_ = other.program_;
        // Zero leaves the source's destructor nothing to delete, which keeps one owner per
        // program.
        other.program_ = 0;
    }
    return *this;
}

void Shader::Use() const {
    glUseProgram(program_);
}

// Answers -1 for a name that is not an active uniform, including one the linker removed as unused;
// glUniform calls ignore that location.
int Shader::Uniform(const char* name) const {
    return glGetUniformLocation(program_, name);
}

}  // namespace engine
