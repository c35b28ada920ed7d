/*
 * Compiles two shader stages and links them into a program that the object owns and deletes. A GL
 * context must be current for every call, the destructor of a built program included. A program_
 * of 0 means nothing is built.
 */
#include "client/GlProgram.h"

#include <epoxy/gl.h>

#include <vector>

namespace egress::client {

namespace {

GLuint Compile(GLenum stage, const char* source, std::string& error) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The extra zeroed byte keeps the text terminated even when the driver reports a log length of
  // 0.
  std::vector<char> log(static_cast<size_t>(length) + 1);
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // GL only marks attached shaders for deletion, so they last as long as the program and need no
  // further tracking.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok) return true;
  char log[2048] = {};
  glGetProgramInfoLog(program_, sizeof log - 1, nullptr, log);
  error = std::string("shader program: ") + log;
  glDeleteProgram(program_);
  // Keeps the destructor from deleting the same name again.
  program_ = 0;
  return false;
}

void GlProgram::Use() const {
  glUseProgram(program_);
}

int GlProgram::Uniform(const char* name) const {
  // GL answers -1 for a name that is not an active uniform, including one the linker dropped as
  // unused.
  return glGetUniformLocation(program_, name);
}

}  // namespace egress::client
