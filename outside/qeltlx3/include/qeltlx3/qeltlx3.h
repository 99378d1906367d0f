// The SNMP transport library qeltlx3: reads objects of one device over SNMP
// (single objects and table columns), finds devices by a broadcast request and
// keeps the transport's log. Objects are made by the library and given back
// through their release operation; nothing here throws.
//
// This is the stand-in of the maker's library. It speaks SNMP v1 and v2c over
// UDP on IPv4. IPX has no transport on this system: its socket kind and its
// protocol answer eUnavailable.
//
// The two caller parameters of the init operations (parameter 3 is reserved):
//   parameter 1: time-out of one try in milliseconds (0: 2000, at most 60000);
//   parameter 2: bits 0-7 retries after the first try; bits 8-15 the SNMP
//                version number on the wire (0 v1, 1 v2c); bits 16-31 an agent
//                port that replaces the one the caller names, accepted only for
//                a loopback address (tests run their agent on a high port).
//
// Texts are NUL-terminated byte strings. Object ids are dotted decimal texts
// without a leading dot ("1.3.6.1.2.1.1.2").
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(QELTLX3_BUILDING)
#define TLX_API extern "C" __attribute__((visibility("default")))
#else
#define TLX_API extern "C"
#endif

// Result codes of the transport and of the modules that use it.
namespace NTlxResult {
enum ECode : std::int32_t {
  eSuccess = 0,
  eFailure = -1,           // a failure without a more precise code
  eInvalidArgument = -2,   // a null pointer, a bad address, object id or parameter
  eOutOfMemory = -3,
  eUnavailable = -4,       // no transport for this protocol or socket kind (IPX)
  eUnknown = -5,           // unknown name, command, protocol or kind
  eTimeout = -6,           // no answer within the time-out and retries
  eNetwork = -7,           // a socket could not be made or a request not sent
  eNotInitialized = -8,    // the object was used before its init
  eBadReply = -9,          // a reply that does not decode or does not answer the request
  eNoSuchObject = -10,     // the agent has no such object (or the column has no rows)
  eOutOfRange = -11,       // an index beyond the rows or cells
  eWrongType = -12,        // a value of another type than the one asked for
  eAgentError = -13,       // the agent answered with an error status
};
}  // namespace NTlxResult

// Network protocols of a device address.
struct ITlxNetworkAddress {
  enum EProtocol : std::int32_t {
    eIP = 1,   // UDP over IPv4, agent port 161
    eIPX = 2,  // IPX, socket 36879 (no transport here)
  };
};

// Kinds of datagram socket for tlx_create_data_gram_socket.
enum ETlxSocketKind : std::int32_t {
  eTlxSocketIP = 1,
  eTlxSocketIPX = 3,
};

// One value read from a device, with the object id it was read from.
class ITlxCell {
 public:
  enum EType : std::int32_t {
    eNull = 0,      // no value: the agent has no object for this cell
    eInteger = 1,   // INTEGER
    eUnsigned = 2,  // Counter32, Gauge32, TimeTicks
    eText = 3,      // OCTET STRING (DateAndTime too), answered as its bytes
    eObjectId = 4,  // OBJECT IDENTIFIER, answered as dotted text
    eIpAddress = 5, // IpAddress, answered as dotted text
    eOther = 6,     // a type the transport does not interpret (Counter64, Opaque)
  };
  virtual EType get_type() const = 0;
  // INTEGER, or an unsigned value up to 2^31-1.
  virtual NTlxResult::ECode get_integer(std::int32_t* value) const = 0;
  // Counter32, Gauge32, TimeTicks, or an INTEGER of 0 or more.
  virtual NTlxResult::ECode get_unsigned(std::uint32_t* value) const = 0;
  // The bytes of an OCTET STRING, or the dotted text of an object id or IP
  // address; always NUL-terminated, `length` (may be null) without the NUL.
  virtual NTlxResult::ECode get_text(const char** text, std::size_t* length) const = 0;
  // The object id the value was read from.
  virtual const char* get_oid_string() const = 0;

 protected:
  ~ITlxCell() = default;
};

// One row of a table walk: its cells in the order the columns were added.
class ITlxRow {
 public:
  virtual int get_cell_count() const = 0;
  // Null for a column outside 0 .. count - 1.
  virtual const ITlxCell* get_cell(int column) const = 0;

 protected:
  ~ITlxRow() = default;
};

using TlxPosition = std::intptr_t;

// Rows of a walk (made by the library's entry with ordinal 8 and filled by
// ITlxGetData::get_data).
class ITlxRowSet {
 public:
  virtual TlxPosition get_first_position() const = 0;
  // The row at a position; null at and after the end.
  virtual const ITlxRow* get_row(TlxPosition position) const = 0;
  virtual void advance(TlxPosition* position) const = 0;
  virtual TlxPosition get_end_position() const = 0;
  virtual void release() = 0;

 protected:
  ~ITlxRowSet() = default;
};

// Reads objects of one device. Usage: set_community (optional, default
// "public"), init, add_oid_string for each object, then one read.
class ITlxGetData {
 public:
  enum EFlag : std::int32_t {
    eColumn = 0,  // a table column, or an object named with its instance
    eSingle = 1,  // a single object: its instance ".0" is read
  };
  virtual void release() = 0;
  virtual NTlxResult::ECode set_community(const char* community) = 0;
  virtual NTlxResult::ECode init(const char* address, ITlxNetworkAddress::EProtocol protocol,
                                 std::uint16_t port, std::uint32_t parameter1, std::uint32_t parameter2,
                                 std::uint32_t parameter3) = 0;
  // flag: EFlag. A column (0) read alone answers the object of exactly that
  // name, or when the agent has none, the first object below it.
  virtual NTlxResult::ECode add_oid_string(const char* oid, std::int32_t flag) = 0;
  // Walks the table whose rows are the instances of first_column (one of the
  // added columns); each row holds a cell for every added column, a null cell
  // where that column has no such instance. The added columns may belong to
  // several tables: they are walked side by side in one series of requests
  // (each until it leaves its own subtree), and a later walk of the same
  // object with another first column answers from that series without asking
  // the device again; a first column walked before, or a change of device,
  // community or objects, asks the device anew.
  virtual NTlxResult::ECode get_data(ITlxRowSet* rows, const char* first_column) = 0;
  // Reads the one added object as a text, cut to 255 bytes.
  virtual NTlxResult::ECode get_data_string(char (&text)[256]) = 0;
  // Reads the `count` added objects into one row of `rows` (rows may be null).
  virtual NTlxResult::ECode get_data_values(std::int32_t count, ITlxRowSet* rows) = 0;
  // Reads the one added object as an integer.
  virtual NTlxResult::ECode get_data_integer(std::int32_t* value) = 0;

 protected:
  ~ITlxGetData() = default;
};

// One device that answered a search.
class ITlxResponse {
 public:
  // The device's address ("a.b.c.d").
  virtual const char* get_address() const = 0;
  // The value of the index-th object asked (null cell when the device has none).
  virtual const ITlxCell* get_value(int index) const = 0;

 protected:
  ~ITlxResponse() = default;
};

// The devices that answered a search, in the order their answers arrived.
class ITlxResponseList {
 public:
  virtual void release() = 0;
  virtual int get_count() const = 0;
  virtual const ITlxResponse* get_response(int index) const = 0;

 protected:
  ~ITlxResponseList() = default;
};

// Finds devices: one request to an address (normally a broadcast address),
// answers collected from every device until the time-out of each try.
class ITlxFindDeviceSnmp {
 public:
  virtual void release() = 0;
  virtual NTlxResult::ECode set_community(const char* community) = 0;
  virtual NTlxResult::ECode init(const char* address, ITlxNetworkAddress::EProtocol protocol,
                                 std::uint16_t port, std::uint32_t parameter1, std::uint32_t parameter2,
                                 std::uint32_t parameter3) = 0;
  // index (may be null) receives the object's place in each response.
  virtual NTlxResult::ECode add_oid_string(const char* oid, std::int32_t* index) = 0;
  virtual NTlxResult::ECode send_broad_cast(ITlxResponseList** responses) = 0;

 protected:
  ~ITlxFindDeviceSnmp() = default;
};

// A datagram socket of the transport.
class ITlxDataGramSocket {
 public:
  virtual void release() = 0;

 protected:
  ~ITlxDataGramSocket() = default;
};

TLX_API ITlxGetData* tlx_create_get_data(NTlxResult::ECode* result);
TLX_API ITlxFindDeviceSnmp* tlx_create_find_device_snmp(NTlxResult::ECode* result);
TLX_API NTlxResult::ECode tlx_create_data_gram_socket(std::int32_t kind, ITlxDataGramSocket** socket);
// Appends one line to the transport's log: the file named by the environment
// variable QELTLX3_LOG_FILE (no log without it).
TLX_API void tlx_log_write(const char* source, std::int32_t level, const char* text, NTlxResult::ECode code);

// Shared objects have no ordinals: the entry that the library exports only by
// number N carries the name qeltlx3_ordinal_N. Ordinal 8 makes a row set.
TLX_API ITlxRowSet* qeltlx3_ordinal_8(NTlxResult::ECode* result);
