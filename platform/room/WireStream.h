#pragma once

#ifndef MSGPACK_NO_BOOST
#define MSGPACK_NO_BOOST
#endif
#include <msgpack.hpp>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/room/Protocol.h"
#include "platform/room/Value.h"

namespace egress::room {

// The streams that a message's one Serialize routine runs on. Every message and nested
// record is a MessagePack array of its fields in declaration order. The same routine
// writes (WriteStream), counts fields (CountStream) and reads with validation
// (ReadStream), so the sender and the receiver cannot drift apart.
//
// Extension types keep the boxed value kinds apart where MessagePack alone would merge
// them; float and double use MessagePack's own float32 and float64.
enum class ValueExt : int8_t {
  Byte = 1,        // 1 byte
  Long = 2,        // 8 bytes, big-endian two's complement
  Vector3 = 3,     // 3 floats, little-endian IEEE
  Quaternion = 4,  // 4 floats x, y, z, w
  IntArray = 5,    // n int32, little-endian
};

class CountStream {
 public:
  int count = 0;
  bool Bool(bool&, const char*) { return Add(); }
  bool Byte(uint8_t&, uint8_t, uint8_t, const char*) { return Add(); }
  bool Int(int32_t&, int32_t, int32_t, const char*) { return Add(); }
  bool Double(double&, const char*) { return Add(); }
  bool String(std::string&, uint32_t, const char*) { return Add(); }
  bool Value(room::Value&, const char*) { return Add(); }
  bool Properties(room::Properties&, uint32_t, const char*) { return Add(); }
  bool Array(room::Value::Array&, uint32_t, const char*) { return Add(); }
  bool IntArray(room::Value::IntArray&, uint32_t, const char*) { return Add(); }
  bool Strings(std::vector<std::string>&, uint32_t, uint32_t, const char*) { return Add(); }
  bool Vector3(egress::Vector3&, const char*) { return Add(); }
  bool Quaternion(egress::Quaternion&, const char*) { return Add(); }
  template <class T>
  bool Object(T&, const char*) {
    return Add();
  }
  template <class T>
  bool List(std::vector<T>&, uint32_t, const char*) {
    return Add();
  }
  template <class E>
  bool Enum(E&, E, const char*) {
    return Add();
  }

 private:
  bool Add() {
    ++count;
    return true;
  }
};

// The first allocation of a buffer a message is written into; it grows as a message needs.
// Most messages are a few dozen bytes, and the library's own 8 KiB, allocated and freed
// for every message, cost a busy server more than writing them.
constexpr size_t EncodeBufferBytes = 256;

// Arrays already packed by a WriteStream, by the address of the field they stand for: a
// server keeps large stored arrays packed and writes them into a message as they are.
using PackedArrays = std::map<const room::Value::Array*, std::span<const uint8_t>>;

class WriteStream {
 public:
  explicit WriteStream(msgpack::sbuffer& buffer, const PackedArrays* packed = nullptr)
      : buffer_(buffer), pk_(buffer), packed_(packed) {}

  bool Bool(bool& v, const char*) { return pk_.pack(v), true; }
  bool Byte(uint8_t& v, uint8_t, uint8_t, const char*) { return pk_.pack_uint8(v), true; }
  bool Int(int32_t& v, int32_t, int32_t, const char*) { return pk_.pack_int32(v), true; }
  bool Double(double& v, const char*) { return WriteDouble(v), true; }
  bool String(std::string& v, uint32_t, const char*) { return pk_.pack(v), true; }
  bool Value(room::Value& v, const char*) { return WriteValue(v), true; }
  bool Properties(room::Properties& v, uint32_t, const char*);
  bool Array(room::Value::Array& v, uint32_t, const char*);
  bool IntArray(room::Value::IntArray& v, uint32_t, const char*);
  bool Strings(std::vector<std::string>& v, uint32_t, uint32_t, const char*);
  bool Vector3(egress::Vector3& v, const char*);
  bool Quaternion(egress::Quaternion& v, const char*);
  template <class E>
  bool Enum(E& v, E, const char*) {
    return pk_.pack_uint8(static_cast<uint8_t>(v)), true;
  }
  template <class T>
  bool Object(T& v, const char*) {
    CountStream counter;
    v.Serialize(counter);
    pk_.pack_array(counter.count);
    return v.Serialize(*this);
  }
  template <class T>
  bool List(std::vector<T>& v, uint32_t, const char* name) {
    pk_.pack_array(static_cast<uint32_t>(v.size()));
    for (auto& item : v)
      Object(item, name);
    return true;
  }

  void WriteValue(const room::Value& v);
  void WriteArray(const room::Value::Array& v);
  // Always float32 / float64: the packer would turn a whole-numbered float into an int.
  void WriteFloat(float v);
  void WriteDouble(double v);
  msgpack::packer<msgpack::sbuffer>& Packer() { return pk_; }

 private:
  msgpack::sbuffer& buffer_;
  msgpack::packer<msgpack::sbuffer> pk_;
  const PackedArrays* packed_;
};

// Reads the fields of one array object in order. The first failure sets error() to a
// text naming the field and what is wrong with it; later calls then fail at once.
class ReadStream {
 public:
  explicit ReadStream(const msgpack::object& array, std::string context = {});

  bool Bool(bool& v, const char* name);
  bool Byte(uint8_t& v, uint8_t min, uint8_t max, const char* name);
  bool Int(int32_t& v, int32_t min, int32_t max, const char* name);
  bool Double(double& v, const char* name);
  bool String(std::string& v, uint32_t maxBytes, const char* name);
  bool Value(room::Value& v, const char* name);
  bool Properties(room::Properties& v, uint32_t maxEntries, const char* name);
  bool Array(room::Value::Array& v, uint32_t maxCount, const char* name);
  bool IntArray(room::Value::IntArray& v, uint32_t maxCount, const char* name);
  bool Strings(std::vector<std::string>& v, uint32_t maxCount, uint32_t maxBytes, const char* name);
  bool Vector3(egress::Vector3& v, const char* name);
  bool Quaternion(egress::Quaternion& v, const char* name);
  template <class E>
  bool Enum(E& v, E max, const char* name) {
    uint8_t raw = 0;
    if (!Byte(raw, 0, static_cast<uint8_t>(max), name)) return false;
    v = static_cast<E>(raw);
    return true;
  }
  template <class T>
  bool Object(T& v, const char* name) {
    const msgpack::object* o = Next(name);
    if (!o) return false;
    if (o->type != msgpack::type::ARRAY) return Fail(name, "is not a record");
    ReadStream inner(*o, Path(name));
    if (!v.Serialize(inner) || !inner.Finish()) return Adopt(inner);
    return true;
  }
  template <class T>
  bool List(std::vector<T>& v, uint32_t maxCount, const char* name) {
    const msgpack::object* o = Next(name);
    if (!o) return false;
    if (o->type != msgpack::type::ARRAY) return Fail(name, "is not a list");
    if (o->via.array.size > maxCount) return Fail(name, "has too many entries");
    v.clear();
    v.resize(o->via.array.size);
    for (uint32_t i = 0; i < o->via.array.size; ++i) {
      if (o->via.array.ptr[i].type != msgpack::type::ARRAY)
        return Fail(name, "entry is not a record");
      ReadStream inner(o->via.array.ptr[i], Path(name) + "[" + std::to_string(i) + "]");
      if (!v[i].Serialize(inner) || !inner.Finish()) return Adopt(inner);
    }
    return true;
  }

  // True when every field was consumed; extra fields are an error.
  bool Finish();
  const std::string& error() const { return error_; }

  // Decodes one boxed value; false with a reason for a kind the wire does not carry.
  static bool DecodeValue(const msgpack::object& o, room::Value& out, std::string& why,
                          uint32_t depth = 0);

 private:
  const msgpack::object* Next(const char* name);
  bool Fail(const char* name, const std::string& what);
  bool Adopt(const ReadStream& inner);
  std::string Path(const char* name) const;

  const msgpack::object& array_;
  uint32_t index_ = 0;
  std::string context_;
  std::string error_;
};

}  // namespace egress::room
