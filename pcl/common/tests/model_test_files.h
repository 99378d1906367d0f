// Model files for tests, written piece by piece: the test writes the bytes of
// every header item and record body it cares about; these helpers only lay
// them out (padding the header texts, putting the directory, the kind tables
// and the offsets around them).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/model/model_file.h"

namespace mtest {

using vtest::Bytes;

// The 224-byte file header; the texts zero-padded to their fields.
Bytes FileHeader(std::string_view database, std::string_view version, std::uint32_t revision,
                 std::string_view model, std::string_view base);

// Items 1-39: each empty (a zero number, a count of 0, a text of length 0)
// unless `items` gives its exact bytes.
Bytes Items(const std::map<int, Bytes>& items = {});

// u16 length, then the bytes of the text complemented, with the inverted
// terminator 0xFF.
Bytes Inverted(std::string_view text);

struct Body {
  ModelRecordKind kind;
  std::uint8_t source;  // 2: the model file; otherwise the base file
  std::uint16_t key;
  Bytes fields;         // what follows the head (u32 0, u16 key)
  int entry_source = -1;  // the entry's source byte when it differs from `source`
};

struct Database {
  Bytes model;
  Bytes base;
};

// The model file: `header`, item 0 (the length of `items`), `items`, the
// directory with a kind table for every kind (entries in the order given),
// then the bodies of source 2. With a base header, the base file: its header,
// item 0, `base_items`, then the other bodies.
Database Layout(const Bytes& header, const Bytes& items, const std::vector<Body>& bodies,
                const Bytes& base_header = {}, const Bytes& base_items = Items());

// Loads a database from bytes and unloads it at the end of the test.
class LoadedModel : public ::testing::Test {
 protected:
  void TearDown() override { Unload(); }
  PclStatus Load(const Database& db) {
    Unload();
    return LoadModelDatabaseFromBytes(db.model, db.base, &model_, &base_);
  }
  void Unload() {
    if (model_.loaded) (void)UnloadModelDatabaseFiles(&model_, &base_);
  }
  ModelFile model_{};
  ModelFile base_{};
};

}  // namespace mtest
