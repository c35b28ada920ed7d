/*
 * Writes values and message fields as MessagePack and reads them back with checks. Null, bool,
 * int, float, double, string and array use native MessagePack types; Byte, Long, Vector3,
 * Quaternion and IntArray travel as extensions, which keeps their kind. WriteStream and ReadStream
 * have matching field methods, so a message's Serialize can drive either one, and the order of its
 * fields is the wire format. A reader takes the elements one after another, keeps its first error
 * and fails from then on; Finish comes last to catch leftovers.
 */
#include "platform/room/WireStream.h"

#include <bit>
#include <cstring>

#include "platform/room/Text.h"

namespace egress::room {

namespace {

// Appends the float's bit pattern, lowest byte first, whatever the machine's own order: 1.0f is
// 0x3F800000 and becomes 00 00 80 3F.
void PutFloatLe(std::string& out, float f) {
  uint32_t bits = std::bit_cast<uint32_t>(f);
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

// The inverse of PutFloatLe. It reads four bytes unchecked, so DecodeExt tests the length first.
// The uint8_t cast keeps a byte of 0x80 or more from being sign-extended into the higher bits.
float GetFloatLe(const char* p) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= uint32_t(uint8_t(p[i])) << (8 * i);
  return std::bit_cast<float>(bits);
}

// Each case returns true once out is set; a break means the length does not fit the type and leads
// to the message at the end. out is untouched on failure.
bool DecodeExt(const msgpack::object& o, Value& out, std::string& why) {
  const auto& ext = o.via.ext;
  const char* d = ext.data();
  uint32_t n = ext.size;
  switch (static_cast<ValueExt>(ext.type())) {
    case ValueExt::Byte:
      if (n != 1) break;
      out = Value(static_cast<uint8_t>(d[0]));
      return true;
    case ValueExt::Long: {
      if (n != 8) break;
      // A Long is sent highest byte first, unlike the floats and int arrays here: the last two
      // bytes 01 00 after six zeros give 256.
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | uint8_t(d[i]);
      out = Value(static_cast<int64_t>(bits));
      return true;
    }
    case ValueExt::Vector3:
      if (n != 12) break;
      out = Value(egress::Vector3(GetFloatLe(d), GetFloatLe(d + 4), GetFloatLe(d + 8)));
      return true;
    case ValueExt::Quaternion:
      if (n != 16) break;
      out = Value(egress::Quaternion(GetFloatLe(d), GetFloatLe(d + 4), GetFloatLe(d + 8),
                                     GetFloatLe(d + 12)));
      return true;
    case ValueExt::IntArray: {
      // The length must be whole 4-byte integers and is bounded before anything is allocated; 0 is
      // accepted and gives an empty array.
      if (n % 4 != 0 || n / 4 > MaxWireArray) break;
      Value::IntArray ints(n / 4);
      for (uint32_t i = 0; i < ints.size(); ++i) {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
          bits |= uint32_t(uint8_t(d[4 * i + b])) << (8 * b);
        ints[i] = static_cast<int32_t>(bits);
      }
      out = Value(std::move(ints));
      return true;
    }
    default:
      why = "unknown extension type " + std::to_string(int(ext.type()));
      return false;
  }
  why = "extension type " + std::to_string(int(ext.type())) + " has a wrong length " +
        std::to_string(n);
  return false;
}

}  // namespace

// The write side of DecodeValue: each kind written here must come back as the same kind there, so
// a change to one layout needs the same change in the other.
void WriteStream::WriteValue(const room::Value& v) {
  switch (v.Type()) {
    case ValueType::Null:
      pk_.pack_nil();
      break;
    case ValueType::Bool:
      pk_.pack(v.AsBool());
      break;
    case ValueType::Byte: {
      char b = static_cast<char>(v.AsByte());
      // A plain MessagePack integer does not record its original width and would be read back as
      // an Int, hence the extension.
      pk_.pack_ext(1, static_cast<int8_t>(ValueExt::Byte));
      pk_.pack_ext_body(&b, 1);
      break;
    }
    case ValueType::Int:
      pk_.pack_int32(v.AsInt());
      break;
    case ValueType::Long: {
      uint64_t bits = static_cast<uint64_t>(v.AsLong());
      char b[8];
      // Shifts run from 56 down to 0, giving the high-byte-first order that DecodeExt reads.
      for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xff);
      pk_.pack_ext(8, static_cast<int8_t>(ValueExt::Long));
      pk_.pack_ext_body(b, 8);
      break;
    }
    case ValueType::Float:
      WriteFloat(v.AsFloat());
      break;
    case ValueType::Double:
      WriteDouble(v.AsDouble());
      break;
    case ValueType::String:
      pk_.pack(v.AsString());
      break;
    case ValueType::Vector3: {
      auto p = v.AsVector3();
      std::string b;
      PutFloatLe(b, p.x), PutFloatLe(b, p.y), PutFloatLe(b, p.z);
      pk_.pack_ext(12, static_cast<int8_t>(ValueExt::Vector3));
      pk_.pack_ext_body(b.data(), 12);
      break;
    }
    case ValueType::Quaternion: {
      auto q = v.AsQuaternion();
      std::string b;
      PutFloatLe(b, q.x), PutFloatLe(b, q.y), PutFloatLe(b, q.z), PutFloatLe(b, q.w);
      pk_.pack_ext(16, static_cast<int8_t>(ValueExt::Quaternion));
      pk_.pack_ext_body(b.data(), 16);
      break;
    }
    case ValueType::Array:
      WriteArray(v.AsArray());
      break;
    case ValueType::IntArray: {
      const auto& ints = v.AsIntArray();
      // Four bytes per integer, lowest first, in one extension: {1, -1} becomes 01 00 00 00 FF FF
      // FF FF with a length of 8.
      std::string b;
      b.reserve(ints.size() * 4);
      for (int32_t i : ints) {
        auto bits = static_cast<uint32_t>(i);
        for (int k = 0; k < 4; ++k)
          b.push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
      }
      pk_.pack_ext(static_cast<uint32_t>(b.size()), static_cast<int8_t>(ValueExt::IntArray));
      pk_.pack_ext_body(b.data(), static_cast<uint32_t>(b.size()));
      break;
    }
  }
}

// Builds the MessagePack float32 by hand: the marker 0xCA, then the bits highest byte first, so
// 1.0f is CA 3F 80 00 00. The width is kept, so DecodeValue returns a Float and not a Double.
void WriteStream::WriteFloat(float v) {
  uint32_t bits = std::bit_cast<uint32_t>(v);
  char b[5] = {static_cast<char>(0xca)};
  for (int i = 0; i < 4; ++i)
    b[1 + i] = static_cast<char>((bits >> (8 * (3 - i))) & 0xff);
  buffer_.write(b, sizeof b);
}

// The same for float64 with the marker 0xCB: 1.0 is CB 3F F0 followed by six zero bytes.
void WriteStream::WriteDouble(double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  char b[9] = {static_cast<char>(0xcb)};
  for (int i = 0; i < 8; ++i)
    b[1 + i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xff);
  buffer_.write(b, sizeof b);
}

// The unnamed limit is not applied when writing; only the reader enforces it. Null values are
// written too, so a change that removes a key reaches the other side.
bool WriteStream::Properties(room::Properties& v, uint32_t, const char*) {
  pk_.pack_map(static_cast<uint32_t>(v.size()));
  for (const auto& [key, value] : v) {
    pk_.pack(key);
    WriteValue(value);
  }
  return true;
}

void WriteStream::WriteArray(const room::Value::Array& v) {
  pk_.pack_array(static_cast<uint32_t>(v.size()));
  for (const auto& item : v)
    WriteValue(item);
}

bool WriteStream::Array(room::Value::Array& v, uint32_t, const char*) {
  if (packed_) {
    // The lookup goes by the address of the field, not its contents. The caller must key the table
    // with the very array inside the message, and bytes packed before a later change to that array
    // would still be written as they were.
    auto it = packed_->find(&v);
    if (it != packed_->end()) {
      buffer_.write(reinterpret_cast<const char*>(it->second.data()), it->second.size());
      return true;
    }
  }
  WriteArray(v);
  return true;
}

bool WriteStream::IntArray(room::Value::IntArray& v, uint32_t, const char*) {
  // Boxing copies the array, but keeps the extension layout in one place, WriteValue.
  WriteValue(room::Value(v));
  return true;
}

bool WriteStream::Strings(std::vector<std::string>& v, uint32_t, uint32_t, const char*) {
  pk_.pack_array(static_cast<uint32_t>(v.size()));
  for (const auto& s : v)
    pk_.pack(s);
  return true;
}

bool WriteStream::Vector3(egress::Vector3& v, const char*) {
  WriteValue(room::Value(v));
  return true;
}

bool WriteStream::Quaternion(egress::Quaternion& v, const char*) {
  WriteValue(room::Value(v));
  return true;
}

// The elements and their text stay in the zone they were unpacked into, which must outlive the
// reader.
ReadStream::ReadStream(const msgpack::object& array, std::string context)
    : array_(array), context_(std::move(context)) {}

std::string ReadStream::Path(const char* name) const {
  return context_.empty() ? std::string(name) : context_ + "." + name;
}

// Only the first error is kept, since later ones would merely follow from it. The result is false
// in every case, so a caller can return the call itself.
bool ReadStream::Fail(const char* name, const std::string& what) {
  if (error_.empty()) error_ = "field '" + Path(name) + "' " + what;
  return false;
}

// Takes over the error of a reader used for a nested record. Its text already carries that
// reader's own context, so no path is added.
bool ReadStream::Adopt(const ReadStream& inner) {
  if (error_.empty()) error_ = inner.error_;
  return false;
}

// Hands out the next element and moves on, even if the caller then rejects its type. After an
// error it returns null without moving, so the remaining reads fail and leave the first message in
// place.
const msgpack::object* ReadStream::Next(const char* name) {
  if (!error_.empty()) return nullptr;
  if (array_.type != msgpack::type::ARRAY) {
    Fail(name, "cannot be read: the record is not an array");
    return nullptr;
  }
  if (index_ >= array_.via.array.size) {
    Fail(name, "is missing");
    return nullptr;
  }
  return &array_.via.array.ptr[index_++];
}

// Counts what was not consumed: 3 of 5 elements read gives "has 2 unexpected extra fields". Call
// it after the last field, or the unread ones count as extra.
bool ReadStream::Finish() {
  if (!error_.empty()) return false;
  if (array_.type == msgpack::type::ARRAY && index_ != array_.via.array.size) {
    error_ = (context_.empty() ? std::string("message") : context_) + " has " +
             std::to_string(array_.via.array.size - index_) + " unexpected extra fields";
    return false;
  }
  return true;
}

bool ReadStream::Bool(bool& v, const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  if (o->type != msgpack::type::BOOLEAN) return Fail(name, "is not a bool");
  v = o->via.boolean;
  return true;
}

// Int checks the range in 32 bits first, and both bounds are bytes, so the cast back loses
// nothing. v is unchanged on failure.
bool ReadStream::Byte(uint8_t& v, uint8_t min, uint8_t max, const char* name) {
  int32_t wide = 0;
  if (!Int(wide, min, max, name)) return false;
  v = static_cast<uint8_t>(wide);
  return true;
}

bool ReadStream::Int(int32_t& v, int32_t min, int32_t max, const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  int64_t wide = 0;
  if (o->type == msgpack::type::POSITIVE_INTEGER) {
    // Tested while still unsigned, because a value above INT64_MAX would turn negative in the cast
    // below and be reported wrongly.
    if (o->via.u64 > uint64_t(INT32_MAX)) return Fail(name, "is out of range");
    wide = static_cast<int64_t>(o->via.u64);
  } else if (o->type == msgpack::type::NEGATIVE_INTEGER) {
    wide = o->via.i64;
  } else {
    return Fail(name, "is not an integer");
  }
  // Compared in 64 bits, before narrowing: -5 with the bounds 0 and 10 fails with "= -5 is outside
  // 0..10".
  if (wide < min || wide > max) {
    return Fail(name, "= " + std::to_string(wide) + " is outside " + std::to_string(min) + ".." +
                          std::to_string(max));
  }
  v = static_cast<int32_t>(wide);
  return true;
}

bool ReadStream::Double(double& v, const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  if (o->type != msgpack::type::FLOAT64 && o->type != msgpack::type::FLOAT32) {
    return Fail(name, "is not a number");
  }
  // msgpack keeps both float widths in f64, so one read serves either type. Integers were refused
  // above.
  v = o->via.f64;
  return true;
}

bool ReadStream::String(std::string& v, uint32_t maxBytes, const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  if (o->type != msgpack::type::STR) return Fail(name, "is not a string");
  // The limit counts bytes, not characters, and is tested before the copy. When the UTF-8 test
  // below fails, v already holds the refused text.
  if (o->via.str.size > maxBytes) {
    return Fail(name, "is longer than " + std::to_string(maxBytes) + " bytes");
  }
  v.assign(o->via.str.ptr, o->via.str.size);
  if (!IsUtf8(v)) return Fail(name, "is not valid UTF-8");
  return true;
}

// Turns one unpacked object into a boxed value, calling itself for array elements. On failure out
// is untouched and why holds the end of a sentence that Fail puts after the field's name. Breaking
// out of the switch is kept for integers that do not fit an Int.
bool ReadStream::DecodeValue(const msgpack::object& o, room::Value& out, std::string& why,
                             uint32_t depth) {
  if (depth > MaxWireDepth) {
    why = "nests too deep";
    return false;
  }
  switch (o.type) {
    case msgpack::type::NIL:
      out = room::Value();
      return true;
    case msgpack::type::BOOLEAN:
      out = room::Value(o.via.boolean);
      return true;
    case msgpack::type::POSITIVE_INTEGER:
      // An int64 is expected as a Long extension, so 3000000000 sent as a plain integer is refused
      // instead of being widened.
      if (o.via.u64 > uint64_t(INT32_MAX)) break;
      out = room::Value(static_cast<int32_t>(o.via.u64));
      return true;
    case msgpack::type::NEGATIVE_INTEGER:
      if (o.via.i64 < INT32_MIN) break;
      out = room::Value(static_cast<int32_t>(o.via.i64));
      return true;
    case msgpack::type::FLOAT32:
      out = room::Value(static_cast<float>(o.via.f64));
      return true;
    case msgpack::type::FLOAT64:
      out = room::Value(o.via.f64);
      return true;
    case msgpack::type::STR: {
      std::string text(o.via.str.ptr, o.via.str.size);
      if (!IsUtf8(text)) {
        why = "is a string that is not valid UTF-8";
        return false;
      }
      out = room::Value(std::move(text));
      return true;
    }
    case msgpack::type::ARRAY: {
      // Elements are decoded in place in a local array, so a bad one drops the whole array and
      // leaves out as it was.
      room::Value::Array items(o.via.array.size);
      for (uint32_t i = 0; i < o.via.array.size; ++i) {
        if (!DecodeValue(o.via.array.ptr[i], items[i], why, depth + 1)) return false;
      }
      out = room::Value(std::move(items));
      return true;
    }
    case msgpack::type::EXT:
      return DecodeExt(o, out, why);
    // Maps and binary blobs end here: a property table is a message field, read by Properties, and
    // cannot sit inside a value.
    default:
      why = "is of a kind the wire does not carry";
      return false;
  }
  why = "is an integer outside the 32-bit range";
  return false;
}

bool ReadStream::Value(room::Value& v, const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  std::string why;
  if (!DecodeValue(*o, v, why)) return Fail(name, why);
  return true;
}

bool ReadStream::Properties(room::Properties& v, uint32_t maxEntries, const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  if (o->type != msgpack::type::MAP) return Fail(name, "is not a property table");
  if (o->via.map.size > maxEntries) return Fail(name, "has too many keys");
  // From here on v is being rebuilt, so a failure in a later entry leaves it partly filled.
  v.clear();
  for (uint32_t i = 0; i < o->via.map.size; ++i) {
    const auto& kv = o->via.map.ptr[i];
    if (kv.key.type != msgpack::type::STR) return Fail(name, "has a key that is not a string");
    if (kv.key.via.str.size == 0 || kv.key.via.str.size > 256) {
      return Fail(name, "has an empty or over-long key");
    }
    std::string key(kv.key.via.str.ptr, kv.key.via.str.size);
    if (!IsUtf8(key)) return Fail(name, "has a key that is not valid UTF-8");
    std::string why;
    room::Value value;
    if (!DecodeValue(kv.val, value, why)) return Fail(name, "key '" + key + "' " + why);
    // A repeated key overwrites the earlier entry, so the last one wins and v can hold fewer
    // entries than the map announced.
    v[key] = std::move(value);
  }
  return true;
}

bool ReadStream::Array(room::Value::Array& v, uint32_t maxCount, const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  if (o->type != msgpack::type::ARRAY) return Fail(name, "is not an array");
  // Bounds the outer array only, before any element is decoded; arrays nested in it are not
  // measured against maxCount.
  if (o->via.array.size > maxCount) return Fail(name, "has too many entries");
  room::Value value;
  std::string why;
  if (!DecodeValue(*o, value, why)) return Fail(name, why);
  v = value.AsArray();
  return true;
}

bool ReadStream::IntArray(room::Value::IntArray& v, uint32_t maxCount, const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  room::Value value;
  std::string why;
  // The EXT test comes first, so nothing else is decoded. Other extensions, such as a Byte, decode
  // well and are caught by the kind test. All three failures share one message, and why is
  // dropped.
  if (o->type != msgpack::type::EXT || !DecodeValue(*o, value, why) ||
      value.Type() != ValueType::IntArray) {
    return Fail(name, "is not an int array");
  }
  if (value.AsIntArray().size() > maxCount) return Fail(name, "has too many entries");
  v = value.AsIntArray();
  return true;
}

bool ReadStream::Strings(std::vector<std::string>& v, uint32_t maxCount, uint32_t maxBytes,
                         const char* name) {
  const auto* o = Next(name);
  if (!o) return false;
  if (o->type != msgpack::type::ARRAY) return Fail(name, "is not a list of strings");
  if (o->via.array.size > maxCount) return Fail(name, "has too many entries");
  v.clear();
  for (uint32_t i = 0; i < o->via.array.size; ++i) {
    const auto& s = o->via.array.ptr[i];
    // The size is tested before the copy is made. An empty string is accepted, as is an empty
    // list.
    if (s.type != msgpack::type::STR || s.via.str.size > maxBytes) {
      return Fail(name, "holds an entry that is not a short string");
    }
    v.emplace_back(s.via.str.ptr, s.via.str.size);
    if (!IsUtf8(v.back())) return Fail(name, "holds an entry that is not valid UTF-8");
  }
  return true;
}

bool ReadStream::Vector3(egress::Vector3& v, const char* name) {
  room::Value value;
  if (!Value(value, name)) return false;
  // The kind must be tested here, because AsVector3 on another kind would quietly return a default
  // vector. A failure inside Value has already been recorded.
  if (value.Type() != ValueType::Vector3) return Fail(name, "is not a Vector3");
  v = value.AsVector3();
  return true;
}

bool ReadStream::Quaternion(egress::Quaternion& v, const char* name) {
  room::Value value;
  if (!Value(value, name)) return false;
  // As for Vector3, a value of another kind must not pass as a default rotation. NaN components
  // are not looked at here; PosesAreFinite is the separate test for them.
  if (value.Type() != ValueType::Quaternion) return Fail(name, "is not a Quaternion");
  v = value.AsQuaternion();
  return true;
}

}  // namespace egress::room
