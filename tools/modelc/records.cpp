// Record collection, keys and labels, and the body encoders of kinds 3 to 23.
#include "builder.h"

#include <algorithm>
#include <cctype>

namespace modelc {

namespace {

// Turns the sections of a model source into keyed records, and each record into the bytes of its
// body. The Builder constructor runs collect, which hands each record to add, and then
// assign_keys; from then on find and key_of can turn a label, key or position into the key a body
// stores. encode_all has to come later, since bodies hold the keys of other records. The encoders
// share records_, to which pair_key may still add size pairs while bodies are being made. Which
// optional fields a body has depends on revision_of.
std::string kind_name(int kind) {
  for (const auto& k : kDirectoryKinds)
    if (k.kind == kind) return k.section;
  return "kind " + std::to_string(kind);
}

// Rules and PJL items are named by their position in their kind table, so
// their keys follow the positions unless a source gives them.
bool keyed_by_position(int kind) { return kind == 7 || kind == 8 || kind == 15; }

}  // namespace

// Sections are collected in directory order, whatever their order in the source. A null "records"
// gives lists without records, while an unknown section name ends the compilation, so that a
// misspelt section is not silently left out.
Builder::Builder(const json& records, const json& base_sections, bool has_base, std::uint32_t model_revision,
                 std::uint32_t base_revision, int codepage)
    : codec_(codepage), model_revision_(model_revision), base_revision_(base_revision), has_base_(has_base) {
  if (!records.is_null() && !records.is_object()) throw CompileError("\"records\" is an object of sections");
  // Each kind gets a list even when the source has no such section, because find and key_of read
  // records_ with at(), which throws for a kind that is absent.
  for (const auto& k : kDirectoryKinds) records_[k.kind];
  if (base_sections.is_array()) {
    for (const auto& s : base_sections) {
      bool known = false;
      for (const auto& k : kDirectoryKinds)
        if (s.is_string() && s.get<std::string>() == k.section) {
          base_kinds_.insert(k.kind);
          known = true;
        }
      if (!known) throw CompileError("base \"kinds\": unknown section " + s.dump());
    }
  }
  if (!has_base_ && !base_kinds_.empty()) throw CompileError("base \"kinds\" given, but the model has no base file");
  if (records.is_object()) {
    for (auto it = records.begin(); it != records.end(); ++it) {
      bool known = false;
      for (const auto& k : kDirectoryKinds) known = known || it.key() == k.section;
      if (!known) throw CompileError("records: unknown section \"" + it.key() + "\"");
    }
    for (const auto& k : kDirectoryKinds) collect(k.kind, field(records, k.section), k.section);
  }
  // This has to wait until the lists are complete: a key written in a late record must be known
  // before an earlier record without one is given a free key.
  assign_keys();
}

// Builds a record and settles which file holds it. The base "kinds" give the default, the record's
// own "in" overrides that, and kind 20 goes to the model file whatever either of them says. The
// source is copied into the record, so pair_key can pass a temporary object and fill in its "pair"
// afterwards.
Record& Builder::add(int kind, const json& src, const std::string& where) {
  if (!src.is_object()) throw CompileError(where + ": a record is an object");
  Record r;
  r.kind = kind;
  r.src = src;
  r.where = where;
  if (src.contains("key")) {
    r.key = u16_of(src["key"], where + " key");
    r.has_key = true;
  }
  if (src.contains("label")) r.label = src["label"].get<std::string>();
  r.in_base = base_kinds_.count(kind) != 0;
  if (src.contains("in")) {
    const std::string in = src["in"].get<std::string>();
    if (in != "base" && in != "model") throw CompileError(where + ": \"in\" is \"base\" or \"model\"");
    r.in_base = in == "base";
  }
  // Value arrays are always read from the model file.
  if (kind == 20) r.in_base = false;
  if (r.in_base && !has_base_) throw CompileError(where + ": placed in the base file, but the model has none");
  // In the kind tables 1 marks the base file and 2 the model file. A "source" in the record
  // replaces only this number; in_base stays as decided above.
  r.source = r.in_base ? 1 : 2;
  if (src.contains("source")) r.source = u8_of(src["source"], where + " source");
  records_[kind].push_back(std::move(r));
  return records_[kind].back();
}

void Builder::collect(int kind, const json& list, const std::string& section) {
  if (list.is_null()) return;
  if (!list.is_array()) throw CompileError("records." + section + " is a list");
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The index in this text counts from 0, while options count from 1, so the first option of the
    // first feature is reported as "features[0] option 1". An element that is no object gets no
    // label here and is then refused by add.
    const std::string where = section + "[" + std::to_string(i) + "]" +
                              (list[i].contains("label") ? " (" + list[i]["label"].get<std::string>() + ")" : "");
    add(kind, list[i], where);
    if (kind == 3 || kind == 4) {
      // encode_feature makes the same choice of option kind, and the two must agree: a position
      // recorded here means nothing in the other option list.
      const int option_kind = kind == 3 ? 13 : 14;
      const json& options = field(list[i], "options");
      std::vector<json> refs;
      if (!options.is_null() && !options.is_array()) throw CompileError(where + ": options is a list");
      for (std::size_t n = 0; options.is_array() && n < options.size(); ++n) {
        if (options[n].is_object()) {
          add(option_kind, options[n], where + " option " + std::to_string(n + 1));
          // An option written in place becomes a record of its own, and the feature remembers its
          // position because it may have neither key nor label yet. The position stays right since
          // add only appends. The third option record of the kind is kept as ["#", 2].
          refs.push_back(json::array({"#", records_[option_kind].size() - 1}));
        } else {
          refs.push_back(options[n]);
        }
      }
      records_[kind].back().option_refs = std::move(refs);
    }
  }
}

// Works in two passes over each kind: the first settles given and positional keys and refuses
// duplicates, the second fills the gaps. Keys and labels must be unique within one kind only. With
// given keys 1 and 3 and two records without a key, the second pass hands out 2 and then 4.
void Builder::assign_keys() {
  for (auto& [kind, list] : records_) {
    std::set<std::uint16_t> used;
    std::set<std::string> labels;
    for (std::size_t i = 0; i < list.size(); ++i) {
      Record& r = list[i];
      // In these kinds a record without a key gets its position, counted from 1, even if that
      // number is written in another record. The clash is then refused as a key used twice instead
      // of being moved to a free number.
      if (!r.has_key && keyed_by_position(kind)) {
        r.key = static_cast<std::uint16_t>(i + 1);
        r.has_key = true;
      }
      if (r.has_key && !used.insert(r.key).second)
        throw CompileError(r.where + ": key " + std::to_string(r.key) + " is used twice in " + kind_name(kind));
      if (!r.label.empty() && !labels.insert(r.label).second)
        throw CompileError(r.where + ": label \"" + r.label + "\" is used twice in " + kind_name(kind));
    }
    // Automatic keys start at 1 because a stored 0 means that no record is referred to.
    std::uint16_t next = 1;
    for (Record& r : list) {
      if (r.has_key) continue;
      while (used.count(next)) ++next;
      r.key = next;
      r.has_key = true;
      used.insert(next);
    }
  }
}

// Returns a position in the list, not a key. Labels are tried first, so a label "12" wins over the
// record whose key is 12. A text that matches no label is read as a key only if it starts with a
// digit, which lets "7" and "0x1401" through.
std::size_t Builder::find(int kind, const json& ref, const std::string& where) const {
  const auto& list = records_.at(kind);
  // The form collect makes for options written in place; it already holds the position, so no
  // search is needed.
  if (ref.is_array() && ref.size() == 2 && ref[0] == "#") return ref[1].get<std::size_t>();
  if (ref.is_string()) {
    const std::string s = ref.get<std::string>();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].label == s) return i;
    // A text that is a number names a key.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0]))))
      throw CompileError(where + ": no " + kind_name(kind) + " record is labelled \"" + s + "\"");
  }
  const std::uint16_t key = u16_of(ref, where);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].key == key) return i;
  throw CompileError(where + ": no " + kind_name(kind) + " record has the key " + std::to_string(key));
}

// A null or zero reference gives 0, which is how a body says that it has no blob, picture or rule.
// Any other reference must name an existing record of the kind, otherwise find throws.
std::uint16_t Builder::key_of(int kind, const json& ref, const std::string& where) {
  if (kind == 0) return u16_of(ref, where);  // a plain number
  if (ref.is_null()) return 0;
  if (ref.is_number() && ref.get<std::int64_t>() == 0) return 0;
  return records_.at(kind)[find(kind, ref, where)].key;
}

// Positions count from 1 here, one more than find returns, so the label of the third record gives
// 3. A bare number is passed on as a position and is not compared with the list, whereas key_of
// would take it as a key.
std::uint16_t Builder::index_of(int kind, const json& ref, const std::string& where) {
  if (ref.is_number()) return u16_of(ref, where);  // a position given as it is
  return static_cast<std::uint16_t>(find(kind, ref, where) + 1);
}

// Gives the key of a size pair that is either named like other records or written in place as
// numbers. The first use of four numbers makes a kind 17 record, and later uses of the same four
// share it through inline_pairs_. It relies on the existing pairs having their final keys, so it
// must not run before assign_keys.
std::uint16_t Builder::pair_key(const json& ref, const std::string& where) {
  if (ref.is_null()) return 0;
  if (!ref.is_array() && !ref.is_object()) return key_of(17, ref, where);
  std::array<std::uint16_t, 4> v{};
  if (ref.is_object()) {
    // Margins: {"left", "bottom", "right", "top"}.
    v = {u16_of(field(ref, "left"), where + " left"), u16_of(field(ref, "bottom"), where + " bottom"),
         u16_of(field(ref, "right"), where + " right"), u16_of(field(ref, "top"), where + " top")};
  } else if (ref.size() == 2 && ref[0].is_number()) {
    // One size written once stands for both pairs.
    v = {u16_of(ref[0], where), u16_of(ref[1], where), u16_of(ref[0], where), u16_of(ref[1], where)};
  } else if (ref.size() == 2 && ref[0].is_array() && ref[1].is_array() && ref[0].size() == 2 && ref[1].size() == 2) {
    v = {u16_of(ref[0][0], where), u16_of(ref[0][1], where), u16_of(ref[1][0], where), u16_of(ref[1][1], where)};
  } else {
    throw CompileError(where + ": a size pair is [w, h], [[w, h], [w, h]], a key or a label");
  }
  // Only pairs in inline_pairs_ are matched. The numbers of the records in records_[17] are not
  // compared, so a pair written in place can get its own record beside a listed one with the same
  // sizes.
  if (auto it = inline_pairs_.find(v); it != inline_pairs_.end()) return it->second;
  std::set<std::uint16_t> used;
  for (const Record& r : records_[17]) used.insert(r.key);
  // Takes the lowest key that no kind 17 record uses: with 1, 2 and 5 present the new pair becomes
  // 3.
  std::uint16_t key = 1;
  while (used.count(key)) ++key;
  Record& r = add(17, json::object(), "size pair made for " + where);
  // assign_keys has already run by now, so the key has to be set by hand.
  r.key = key;
  r.has_key = true;
  // The kind 17 case of encode_body reads this nested form only, so a pair written as [210, 297]
  // is stored here as [[210, 297], [210, 297]].
  r.src["pair"] = json::array({json::array({v[0], v[1]}), json::array({v[2], v[3]})});
  inline_pairs_[v] = key;
  return key;
}

// The encoded flag lets both loops pass over records that already have a body, so none is built
// twice.
void Builder::encode_all() {
  for (const auto& k : kDirectoryKinds) {
    // Encoding may add size pairs; index, not iterator, so the list may grow.
    for (std::size_t i = 0; i < records_[k.kind].size(); ++i)
      if (!records_[k.kind][i].encoded) encode(records_[k.kind][i]);
  }
  // Kind 17 stands before papers and options in the directory, so the pairs they write in place
  // are added after its turn and still lack a body here. One more pass is enough, because encoding
  // a pair adds no record.
  for (std::size_t i = 0; i < records_[17].size(); ++i)
    if (!records_[17][i].encoded) encode(records_[17][i]);
}

void Builder::put_text_list(Out& o, const json& list, const std::string& where) {
  // u16 count, the u16 lengths, then the texts.
  if (!list.is_null() && !list.is_array()) throw CompileError(where + ": a list of texts is expected");
  const std::size_t n = list.is_array() ? list.size() : 0;
  std::vector<Bytes> texts;
  // The texts are converted before anything is written, since the lengths of all of them go ahead
  // of the first text and are those of the stored bytes, not of the source text.
  for (std::size_t i = 0; i < n; ++i) texts.push_back(stored_string(list[i], codec_, where));
  o.u16(u16_size(n, where));
  for (const auto& t : texts) o.u16(static_cast<std::uint16_t>(t.size()));
  for (const auto& t : texts) o.bytes(t);
}

// A JSON error, such as a number where a text is expected, becomes a CompileError that names the
// record. A CompileError thrown by the encoders already does so and passes through unchanged.
void Builder::encode(Record& r) {
  try {
    encode_body(r);
  } catch (const json::exception& e) {
    throw CompileError(r.where + ": " + e.what());
  }
}

// Builds one body in a local buffer and stores it only when it is complete. References are written
// as keys, which are settled before encoding starts, so the record referred to need not have a
// body yet. Holding r while pair_key adds records is possible because it adds to kind 17 only, and
// the kind 17 case does not call it.
void Builder::encode_body(Record& r) {
  Out o;
  o.u32(0).u16(r.key);  // the head: a word the reader skips, then the key
  const json& s = r.src;
  const std::string& w = r.where;
  switch (r.kind) {
    case 3:
    case 4: encode_feature(r, o); break;
    case 5:
    case 6: encode_tray(r, o); break;
    case 7:
    case 8: encode_rule(r, o); break;
    case 9:
      put_conditions(o, field(s, "conditions"), *this, w + " conditions");
      o.u16(u16_of(s.value("x", json(0)), w + " x")).u16(u16_of(s.value("y", json(0)), w + " y"));
      o.u16(key_of(12, field(s, "picture"), w + " picture"));
      break;
    case 10: encode_paper(r, o); break;
    case 11: encode_table(r, o); break;
    case 12: encode_picture(r, o); break;
    case 13:
    case 14: encode_option(r, o); break;
    case 15: encode_pjl_item(r, o); break;
    case 16: {
      put_conditions(o, field(s, "conditions"), *this, w + " conditions");
      o.u8(u8_of(s.value("b1", json(0)), w)).u8(u8_of(s.value("b2", json(0)), w));
      const Bytes data = hex_field(field(s, "hex"), w);
      o.u16(u16_size(data.size(), w + " data")).bytes(data);
      break;
    }
    // The four numbers follow the six bytes of the head, so a size pair body is 14 bytes long.
    case 17: {
      const json& p = field(s, "pair");
      if (!p.is_array() || p.size() != 2 || !p[0].is_array() || !p[1].is_array())
        throw CompileError(w + ": \"pair\" is [[w, h], [w, h]]");
      o.u16(u16_of(p[0][0], w)).u16(u16_of(p[0][1], w)).u16(u16_of(p[1][0], w)).u16(u16_of(p[1][1], w));
      break;
    }
    case 18: {
      Bytes data = s.contains("text") ? Bytes(s["text"].get<std::string>().begin(), s["text"].get<std::string>().end())
                                      : hex_field(field(s, "hex"), w);
      if (data.size() > 0xFFFF) throw CompileError(w + ": blob too long");
      o.u16(static_cast<std::uint16_t>(data.size())).bytes(data);
      break;
    }
    case 19:
      if (revision_of(r) < 0x200) throw CompileError(w + ": byte settings exist from revision 0x200 on");
      put_stored_string(o, field(s, "name"), codec_, w + " name");
      o.u8(u8_of(s.value("value", json(0)), w + " value"));
      if (revision_of(r) >= 0x400) put_stored_string(o, field(s, "name2"), codec_, w + " name2");
      break;
    case 20: encode_value_array(r, o); break;
    case 21: {
      put_stored_string(o, field(s, "name"), codec_, w + " name");
      o.u32(u32_of(s.value("skipped", json(0)), w));
      const json& entries = field(s, "entries");
      // An "entries" that is missing or no list counts as empty: the count is written as 0 and the
      // body ends there.
      const std::size_t n = entries.is_array() ? entries.size() : 0;
      o.u16(u16_size(n, w + " entries"));
      for (std::size_t i = 0; i < n; ++i) {
        const std::string wi = w + " entry " + std::to_string(i + 1);
        o.u16(u16_of(field(entries[i], "setting"), wi));
        put_typed_value(o, field(entries[i], "value"), *this, wi);
      }
      break;
    }
    case 22: encode_string_table(r, o); break;
    case 23: {
      put_conditions(o, field(s, "conditions"), *this, w + " conditions");
      const json& map = field(s, "map");
      put_counted(o, map.is_array() ? map.size() : 0, w + " map", [&](Out& e, std::size_t i) {
        const json& m = map[i];
        const std::string wi = w + " map[" + std::to_string(i) + "]";
        e.u16(u16_of(m.value("kept", json(0)), wi));
        // The tray is looked up among the kind 5 records, so a label that exists only in kind 6 is
        // refused.
        e.u16(key_of(5, field(m, "tray"), wi + " tray"));
        e.u16(u16_of(field(m, "value"), wi + " value"));
      });
      break;
    }
    default: throw CompileError(w + ": kind " + std::to_string(r.kind) + " has no body");
  }
  r.body = o.take();
  r.encoded = true;
}

// Writes the feature with the keys of its options, in the order the source lists them. That order
// matters, because the default is stored as a position among them and not as a key.
void Builder::encode_feature(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  const int option_kind = r.kind == 3 ? 13 : 14;
  std::vector<std::uint16_t> options;
  for (std::size_t i = 0; i < r.option_refs.size(); ++i)
    options.push_back(key_of(option_kind, r.option_refs[i], w + " option " + std::to_string(i + 1)));
  // Counts from 1, and 0 means that no default is given. With option keys 4 and 9, a "default" of
  // 9 is stored as 2. A "default_index" wins over "default" and is written as given, without a
  // comparison with the number of options.
  std::uint16_t default_index = 0;
  if (s.contains("default_index")) {
    default_index = u16_of(s["default_index"], w + " default_index");
  } else if (s.contains("default")) {
    const std::uint16_t key = key_of(option_kind, s["default"], w + " default");
    for (std::size_t i = 0; i < options.size() && default_index == 0; ++i)
      if (options[i] == key) default_index = static_cast<std::uint16_t>(i + 1);
    if (default_index == 0) throw CompileError(w + ": the default is none of the feature's options");
  }
  put_stored_string(o, field(s, "name"), codec_, w + " name");
  o.u8(u8_of(s.value("list_kind", json(2)), w + " list_kind"));
  o.u16(default_index);
  o.u16(pair_key(field(s, "size_pair"), w + " size_pair"));
  // The list starts with its size in bytes, which includes the count: three options give a size of
  // 8, that is 2 for the count and 6 for the keys.
  put_counted(o, options.size(), w + " options", [&](Out& e, std::size_t i) { e.u16(options[i]); });
  put_key_array(o, field(s, "rules1"), 7, *this, w + " rules1");
  put_key_array(o, field(s, "rules2"), 8, *this, w + " rules2");
  o.u16(key_of(18, field(s, "blob"), w + " blob"));
  if (revision_of(r) >= 0x400) put_stored_string(o, field(s, "name2"), codec_, w + " name2");
}

// The layout grows with the revision: the flag is present from 0x200 on and the second name from
// 0x400 on. Below those revisions the fields are left out entirely, not written as zeros.
void Builder::encode_tray(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  put_stored_string(o, field(s, "name"), codec_, w + " name");
  o.u16(pair_key(field(s, "sizes"), w + " sizes"));
  o.u16(u16_of(s.value("code", json(0)), w + " code"));
  // Kind 0 marks plain numbers, which key_of does not look up, so these lists cannot name a record
  // by its label.
  put_key_array(o, field(s, "papers"), 0, *this, w + " papers");
  put_key_array(o, field(s, "feeds"), 0, *this, w + " feeds");
  if (revision_of(r) >= 0x200) o.u8(u8_of(s.value("flag", json(0)), w + " flag"));
  if (revision_of(r) >= 0x400) put_stored_string(o, field(s, "name2"), codec_, w + " name2");
}

// Kinds 7 and 8 share this layout. The trigger and the actions are value items of the same form,
// but the trigger is a single one while the actions are a counted list.
void Builder::encode_rule(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  put_value_item(o, field(s, "trigger"), *this, w + " trigger");
  o.u16(u16_of(s.value("flags", json(0)), w + " flags"));
  put_stored_string(o, field(s, "name"), codec_, w + " name");
  put_conditions(o, field(s, "conditions"), *this, w + " conditions");
  const json& actions = field(s, "actions");
  put_counted(o, actions.is_array() ? actions.size() : 0, w + " actions", [&](Out& e, std::size_t i) {
    put_value_item(e, actions[i], *this, w + " action " + std::to_string(i + 1));
  });
}

// Each size field goes through pair_key, so a paper whose "size" and "printable" hold the same
// numbers stores one key twice and adds a single pair record. The "range" pair is asked for only
// from revision 0x200 on, so that an older file gets no pair that nothing refers to.
void Builder::encode_paper(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  put_stored_string(o, field(s, "name"), codec_, w + " name");
  o.u8(u8_of(s.value("kept", json(0)), w + " kept"));
  o.u16(pair_key(field(s, "size"), w + " size"));
  o.u16(pair_key(field(s, "printable"), w + " printable"));
  o.u16(pair_key(field(s, "margins"), w + " margins"));
  o.u16(u16_of(s.value("media", json(0xFFFF)), w + " media"));
  o.u16(u16_of(s.value("kept2", json(0)), w + " kept2"));
  if (revision_of(r) >= 0x200) {
    o.u8(u8_of(s.value("check_mode", json(0)), w + " check_mode"));
    o.u16(pair_key(field(s, "range"), w + " range"));
  }
  if (revision_of(r) >= 0x500) o.u16(u16_of(s.value("extra", json(0)), w + " extra"));
}

void Builder::encode_table(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  put_stored_string(o, field(s, "name"), codec_, w + " name");
  put_stored_string(o, field(s, "name2"), codec_, w + " name2");
  put_text_list(o, field(s, "texts1"), w + " texts1");
  put_text_list(o, field(s, "texts2"), w + " texts2");
  const Bytes skipped = hex_field(field(s, "skipped"), w + " skipped");
  o.u16(u16_size(skipped.size(), w + " skipped")).bytes(skipped);
  const Bytes data = hex_field(field(s, "data"), w + " data");
  // This length is a u32, so the data may be longer than 65535 bytes, while the skipped block
  // before it is limited by its u16 length.
  o.u32(static_cast<std::uint32_t>(data.size())).bytes(data);
  o.u16(u16_of(s.value("extra", json(0)), w + " extra"));
  if (revision_of(r) >= 0x400) {
    const json& entries = field(s, "entries");
    const std::size_t n = entries.is_array() ? entries.size() : 0;
    o.u16(u16_size(n, w + " entries"));
    for (std::size_t i = 0; i < n; ++i) put_typed_value(o, entries[i], *this, w + " entry " + std::to_string(i + 1));
  }
}

void Builder::encode_picture(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  o.u8(u8_of(s.value("format", json(1)), w + " format"));
  const json& values = field(s, "values");
  // Both numbers have a fixed place in the body, so one that is missing from "values" is written
  // as 0.
  o.u16(values.is_array() && values.size() > 0 ? u16_of(values[0], w) : 0);
  o.u16(values.is_array() && values.size() > 1 ? u16_of(values[1], w) : 0);
  const Bytes skipped = hex_field(field(s, "skipped"), w + " skipped");
  o.u16(u16_size(skipped.size(), w + " skipped")).bytes(skipped);
  const Bytes bitmap = hex_field(field(s, "bitmap"), w + " bitmap");
  o.u32(static_cast<std::uint32_t>(bitmap.size())).bytes(bitmap);
}

// A link is a kind and a key within that kind. "paper" is the short form for a link to kind 10 and
// wins when both are present; with neither, both numbers are 0.
void Builder::encode_option(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  std::uint16_t link_kind = 0;
  std::uint16_t link_key = 0;
  if (s.contains("paper")) {
    link_kind = 10;
    link_key = key_of(10, s["paper"], w + " paper");
  } else if (s.contains("link")) {
    const json& l = s["link"];
    if (!l.is_array() || l.size() != 2) throw CompileError(w + ": \"link\" is [kind, key or label]");
    link_kind = u16_of(l[0], w + " link kind");
    // Only a kind in the directory has a list to search. For another kind the second number is
    // written as it stands, since key_of would fail in records_.at.
    const bool known = std::any_of(kDirectoryKinds.begin(), kDirectoryKinds.end(),
                                   [&](const KindSection& k) { return k.kind == link_kind; });
    link_key = known ? key_of(link_kind, l[1], w + " link") : u16_of(l[1], w + " link");
  }
  put_stored_string(o, field(s, "name"), codec_, w + " name");
  o.u16(link_kind).u16(link_key);
  o.u16(pair_key(field(s, "size_pair"), w + " size_pair"));
  put_key_array(o, field(s, "rules1"), 7, *this, w + " rules1");
  put_key_array(o, field(s, "rules2"), 8, *this, w + " rules2");
  const json& value = field(s, "value");
  // An option without a value still fills the place of one, with type 0 and length 0, so that the
  // blob key after it stays where a reader expects it.
  if (value.is_null())
    o.u8(0).u16(0);
  else
    put_typed_value(o, value, *this, w + " value");
  o.u16(key_of(18, field(s, "blob"), w + " blob"));
}

void Builder::encode_pjl_item(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  o.u16(u16_of(s.value("setting", json(0)), w + " setting"));
  put_conditions(o, field(s, "conditions"), *this, w + " conditions");
  put_stored_string(o, field(s, "name"), codec_, w + " name");
  put_stored_string(o, field(s, "text"), codec_, w + " text");
  if (revision_of(r) >= 0x500) o.u16(u16_of(s.value("extra", json(0)), w + " extra"));
}

// The elements come either as raw bytes in "hex" or as numbers in "elements"; "hex" wins when both
// are present. The count is worked out here and is not read from the source.
void Builder::encode_value_array(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  const std::uint8_t type = u8_of(field(s, "type"), w + " type");
  const std::uint16_t size = u16_of(field(s, "size"), w + " size");
  Bytes data;
  std::size_t count = 0;
  if (s.contains("hex")) {
    data = hex_field(s["hex"], w);
    // Size 0 is tested first because the remainder and the division need a divisor. Six bytes of
    // size 2 make three elements, while five bytes are refused.
    if (size == 0 || data.size() % size) throw CompileError(w + ": the bytes are no whole number of elements");
    count = data.size() / size;
  } else {
    const json& elements = field(s, "elements");
    count = elements.is_array() ? elements.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
      // The range covers signed and unsigned 32-bit numbers alike, so both -1 and 0xFFFFFFFF are
      // accepted and give the same four bytes at size 4.
      const std::int64_t v = number(elements[i], INT32_MIN, 0xFFFFFFFFll, w + " element");
      // Writes the lowest byte first: -2 at size 2 becomes FE FF. Bytes past the eighth are 0,
      // because a 64-bit value must not be shifted by 64 or more.
      for (std::uint16_t b = 0; b < size; ++b)
        data.push_back(b < 8 ? static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * b)) : 0);
    }
  }
  if (count > 0xFFFF) throw CompileError(w + ": too many elements");
  o.u16(u16_of(s.value("kept", json(0)), w + " kept")).u8(type).u16(size);
  o.u32(u32_of(s.value("skipped", json(0)), w + " skipped"));
  o.u16(static_cast<std::uint16_t>(count)).bytes(data);
}

// Strings and values are two separate counted lists, each with its own count, and nothing here
// requires them to be equally long.
void Builder::encode_string_table(Record& r, Out& o) {
  const json& s = r.src;
  const std::string& w = r.where;
  o.u16(u16_of(s.value("kept1", json(0)), w)).u16(u16_of(s.value("kept2", json(0)), w));
  o.u8(u8_of(s.value("type", json(0)), w + " type")).u16(u16_of(s.value("size", json(0)), w + " size"));
  o.u8(u8_of(s.value("kept3", json(0)), w));
  o.u16(u16_of(s.value("extra", json(0)), w + " extra"));
  o.u16(u16_of(s.value("kept4", json(0)), w));
  const json& strings = field(s, "strings");
  put_counted(o, strings.is_array() ? strings.size() : 0, w + " strings", [&](Out& e, std::size_t i) {
    put_stored_string(e, strings[i], codec_, w + " string " + std::to_string(i + 1));
  });
  const json& values = field(s, "values");
  put_counted(o, values.is_array() ? values.size() : 0, w + " values", [&](Out& e, std::size_t i) {
    put_typed_value(e, values[i], *this, w + " value " + std::to_string(i + 1));
  });
}

}  // namespace modelc
