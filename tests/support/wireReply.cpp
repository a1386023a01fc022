// wireReply: hand-written call heads and replies of the binary protocol.
#include "support/wireReply.h"

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <memory>

namespace imtest {
namespace {

using apache::thrift::TApplicationException;
using apache::thrift::TException;
using apache::thrift::protocol::TMessageType;
using apache::thrift::protocol::TType;
using apache::thrift::transport::TMemoryBuffer;
using wire = apache::thrift::protocol::TBinaryProtocolT<TMemoryBuffer>;

// Bounds the recursion of copyValue, so that deeply nested input throws instead of exhausting the
// stack. Fields of the result start at depth 1; depth 64 still passes and 65 throws.
constexpr int kMaxDepth = 64;
constexpr int32_t kHugeCount = 0x7FFFFFFF;

// Where a call's result keeps its code.
struct codeSlot {
  bool wholeResult;  // the result is the code itself (a 64-bit count)
  int16_t field;     // otherwise: the field of the result structure
};

// The call's name decides where the code goes: getNotifyMsgSize returns it as the whole result,
// getAllTimeStamp keeps it in field 202, and any other name in field 1.
codeSlot codeSlotOf(const std::string& name) {
  if (name == "getNotifyMsgSize") return {true, 0};
  if (name == "getAllTimeStamp") return {false, 202};
  return {false, 1};
}

// A protocol reading bytes (observed, not copied) or writing into a fresh
// buffer. Reads are bounded by the bytes at hand.
struct wireIn {
  // The buffer only observes bytes, so the string must outlive this object; the const_cast serves
  // a constructor that takes a non-const pointer. The size is also the limit for strings and
  // containers: in a 40-byte reply, a list that claims 41 elements throws before any is read. The
  // last two arguments accept message heads without a version on reading, but write one.
  explicit wireIn(const std::string& bytes)
      : buffer(std::make_shared<TMemoryBuffer>(
            reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
            static_cast<uint32_t>(bytes.size()), TMemoryBuffer::OBSERVE)),
        protocol(buffer, static_cast<int32_t>(bytes.size()),
                 static_cast<int32_t>(bytes.size()), false, true) {}
  std::shared_ptr<TMemoryBuffer> buffer;
  wire protocol;
};

struct wireOut {
  wireOut() : buffer(std::make_shared<TMemoryBuffer>()), protocol(buffer) {}
  std::string bytes() { return buffer->getBufferAsString(); }
  std::shared_ptr<TMemoryBuffer> buffer;
  wire protocol;
};

// Declared ahead because copyStruct and copyValue call each other.
void copyValue(wire& in, wire& out, TType type, int depth);

// Copies field by field without knowing the structure: the binary protocol carries ids and types
// but no field names, so an empty name loses nothing.
void copyStruct(wire& in, wire& out, int depth) {
  std::string name;
  in.readStructBegin(name);
  out.writeStructBegin(name.c_str());
  for (;;) {
    TType type;
    int16_t id = 0;
    in.readFieldBegin(name, type, id);
    if (type == apache::thrift::protocol::T_STOP) break;
    out.writeFieldBegin("", type, id);
    copyValue(in, out, type, depth + 1);
    in.readFieldEnd();
    out.writeFieldEnd();
  }
  in.readStructEnd();
  // The loop leaves on the stop mark before writing it, so it is written here.
  out.writeFieldStop();
  out.writeStructEnd();
}

void copyElements(wire& in, wire& out, TType type, uint32_t count, int depth) {
  for (uint32_t i = 0; i < count; ++i) copyValue(in, out, type, depth + 1);
}

void copyValue(wire& in, wire& out, TType type, int depth) {
  using namespace apache::thrift::protocol;
  // Thrown as a TException, which makes overwriteCode give back the reply it was handed.
  if (depth > kMaxDepth) throw TException("nesting too deep");
  switch (type) {
    case T_BOOL: {
      bool v;
      in.readBool(v);
      out.writeBool(v);
      break;
    }
    case T_BYTE: {
      int8_t v;
      in.readByte(v);
      out.writeByte(v);
      break;
    }
    case T_I16: {
      int16_t v;
      in.readI16(v);
      out.writeI16(v);
      break;
    }
    case T_I32: {
      int32_t v;
      in.readI32(v);
      out.writeI32(v);
      break;
    }
    case T_I64: {
      int64_t v;
      in.readI64(v);
      out.writeI64(v);
      break;
    }
    case T_DOUBLE: {
      double v;
      in.readDouble(v);
      out.writeDouble(v);
      break;
    }
    case T_STRING: {
      std::string v;
      // Text and binary share this wire type; reading as binary passes the bytes on as they are.
      in.readBinary(v);
      out.writeBinary(v);
      break;
    }
    // The depth is not raised here, since copyStruct adds one for its fields.
    case T_STRUCT: copyStruct(in, out, depth); break;
    case T_LIST:
    case T_SET: {
      TType elem;
      uint32_t n = 0;
      if (type == T_LIST) {
        in.readListBegin(elem, n);
        out.writeListBegin(elem, n);
      } else {
        in.readSetBegin(elem, n);
        out.writeSetBegin(elem, n);
      }
      copyElements(in, out, elem, n, depth);
      if (type == T_LIST) {
        in.readListEnd();
        out.writeListEnd();
      } else {
        in.readSetEnd();
        out.writeSetEnd();
      }
      break;
    }
    case T_MAP: {
      TType k, v;
      uint32_t n = 0;
      in.readMapBegin(k, v, n);
      out.writeMapBegin(k, v, n);
      for (uint32_t i = 0; i < n; ++i) {
        copyValue(in, out, k, depth + 1);
        copyValue(in, out, v, depth + 1);
      }
      in.readMapEnd();
      out.writeMapEnd();
      break;
    }
    // A value of unknown type has no known length, so nothing after it could be read either.
    default: throw TException("unknown field type");
  }
}

// The text, when given, is written as field 2 whatever field the code is in.
void writeCodeFields(wire& out, int16_t codeField, int32_t code,
                     const std::optional<std::string>& what) {
  out.writeFieldBegin("code", apache::thrift::protocol::T_I32, codeField);
  out.writeI32(code);
  out.writeFieldEnd();
  if (what) {
    out.writeFieldBegin("what", apache::thrift::protocol::T_STRING, 2);
    out.writeString(*what);
    out.writeFieldEnd();
  }
}

// The result structure with code and what replaced (added when absent).
void copyResultWithCode(wire& in, wire& out, int16_t codeField, int32_t code,
                        const std::optional<std::string>& what) {
  using namespace apache::thrift::protocol;
  std::string name;
  in.readStructBegin(name);
  out.writeStructBegin(name.c_str());
  for (;;) {
    TType type;
    int16_t id = 0;
    in.readFieldBegin(name, type, id);
    if (type == T_STOP) break;
    // Field 2 is dropped only when a new text is given; otherwise the old one is copied. For
    // getAllTimeStamp, field 202 is skipped here and written anew after the other fields, which
    // readers accept because fields are known by id, not by position.
    const bool replaced = id == codeField || (what && id == 2);
    if (replaced) {
      // The old value must still be read past, or the next field would start in the middle of it.
      in.skip(type);
    } else {
      out.writeFieldBegin("", type, id);
      copyValue(in, out, type, 1);
      out.writeFieldEnd();
    }
    in.readFieldEnd();
  }
  in.readStructEnd();
  writeCodeFields(out, codeField, code, what);
  out.writeFieldStop();
  out.writeStructEnd();
}

// Leaves the message and its outer structure open: the caller writes the fields, then calls
// endReply to close both.
void beginReply(wire& out, const std::string& name, int32_t seqid) {
  out.writeMessageBegin(name, apache::thrift::protocol::T_REPLY, seqid);
  out.writeStructBegin("result");
}

void endReply(wire& out) {
  out.writeFieldStop();
  out.writeStructEnd();
  out.writeMessageEnd();
}

}  // namespace

// True only for a call or a one-way call. On false, name and seqid may already have been changed,
// as when the body holds a reply.
bool wireReply::readHead(const std::string& body, std::string& name, int32_t& seqid) {
  try {
    wireIn in(body);
    TMessageType type;
    in.protocol.readMessageBegin(name, type, seqid);
    return type == apache::thrift::protocol::T_CALL ||
           type == apache::thrift::protocol::T_ONEWAY;
  } catch (const TException&) {
    return false;
  }
}

// Builds a reply whose result holds nothing but the code and, if given, the text. Field 0 of the
// outer structure is where Thrift puts a return value. When the code is the whole result it is
// widened to 64 bits and what is not used.
std::string wireReply::codeOnly(const std::string& name, int32_t seqid, int32_t code,
                                const std::optional<std::string>& what) {
  using namespace apache::thrift::protocol;
  const codeSlot slot = codeSlotOf(name);
  wireOut out;
  beginReply(out.protocol, name, seqid);
  if (slot.wholeResult) {
    out.protocol.writeFieldBegin("success", T_I64, 0);
    out.protocol.writeI64(code);
  } else {
    out.protocol.writeFieldBegin("success", T_STRUCT, 0);
    out.protocol.writeStructBegin("result");
    writeCodeFields(out.protocol, slot.field, code, what);
    out.protocol.writeFieldStop();
    out.protocol.writeStructEnd();
  }
  out.protocol.writeFieldEnd();
  endReply(out.protocol);
  return out.bytes();
}

// Reads the reply and writes a second one alongside, changing only the code and the text. The new
// bytes are returned only after the whole reply was read; a reply that fails to parse comes back
// as it was.
std::string wireReply::overwriteCode(const std::string& reply, int32_t code,
                                     const std::optional<std::string>& what) {
  using namespace apache::thrift::protocol;
  try {
    wireIn in(reply);
    std::string name;
    TMessageType type;
    int32_t seqid = 0;
    in.protocol.readMessageBegin(name, type, seqid);
    // An exception message has no result to hold a code, so it is returned unchanged.
    if (type != T_REPLY) return reply;
    const codeSlot slot = codeSlotOf(name);
    wireOut out;
    out.protocol.writeMessageBegin(name, T_REPLY, seqid);
    std::string ignored;
    in.protocol.readStructBegin(ignored);
    out.protocol.writeStructBegin("result");
    for (;;) {
      TType fieldType;
      int16_t id = 0;
      in.protocol.readFieldBegin(ignored, fieldType, id);
      if (fieldType == T_STOP) break;
      if (id == 0 && slot.wholeResult && fieldType == T_I64) {
        int64_t count = 0;
        // The old count is read only to move past it.
        in.protocol.readI64(count);
        out.protocol.writeFieldBegin("success", T_I64, 0);
        out.protocol.writeI64(code);
      } else if (id == 0 && fieldType == T_STRUCT) {
        out.protocol.writeFieldBegin("success", T_STRUCT, 0);
        copyResultWithCode(in.protocol, out.protocol, slot.field, code, what);
      } else {
        // Other outer fields, such as a declared exception, are copied as they are. A reply
        // without field 0 therefore gets no code added.
        out.protocol.writeFieldBegin("", fieldType, id);
        copyValue(in.protocol, out.protocol, fieldType, 1);
      }
      out.protocol.writeFieldEnd();
      in.protocol.readFieldEnd();
    }
    endReply(out.protocol);
    return out.bytes();
  } catch (const TException&) {
    return reply;
  }
}

// Writes a successful code and then the head of a list that announces 2147483647 structures. The
// bytes end there on purpose, with no element and no closing marks, so a reader meets the count
// with nothing behind it.
std::string wireReply::hugeList(const std::string& name, int32_t seqid, int16_t listField) {
  using namespace apache::thrift::protocol;
  wireOut out;
  beginReply(out.protocol, name, seqid);
  out.protocol.writeFieldBegin("success", T_STRUCT, 0);
  out.protocol.writeStructBegin("result");
  writeCodeFields(out.protocol, 1, 0, std::nullopt);
  out.protocol.writeFieldBegin("list", T_LIST, listField);
  out.protocol.writeListBegin(T_STRUCT, static_cast<uint32_t>(kHugeCount));
  return out.bytes();
}

// Here the exception writes its own structure straight into the message, so beginReply and
// endReply, which wrap a result, are not used.
std::string wireReply::exception(const std::string& name, int32_t seqid, int32_t type,
                                 const std::string& message) {
  wireOut out;
  out.protocol.writeMessageBegin(name, apache::thrift::protocol::T_EXCEPTION, seqid);
  TApplicationException(static_cast<TApplicationException::TApplicationExceptionType>(type),
                        message)
      .write(&out.protocol);
  out.protocol.writeMessageEnd();
  return out.bytes();
}

}  // namespace imtest
