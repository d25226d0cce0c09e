#pragma once
// The two kinds of names a directory holds, and the one rule by which a
// record of the description file is found for a file of either kind.
//
// A name is DOS-shaped when a DOS program could have met it: a base of one
// to eight characters, optionally a dot and an extension of one to three,
// only characters a DOS name may hold (all in code page 437), and no other
// entry of the directory that differs from it only in case. Everything DOS
// did holds for such a name: the list shows a file's name in lower case,
// the DOS matching algorithm and order apply, and bare records of it are
// found whatever their case. Every other name is a long name: shown as the
// host spells it, matched and sorted by its whole name, and its records
// found by their whole name, quoted or bare, whatever their case (one
// folding, FoldedText) unless a case twin is present, and then by the exact
// spelling alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codepage/encoding.h"

namespace notix {

// Whether `name` (text) is DOS-shaped; `caseTwin`: another entry of its
// directory differs from it only in case. "." and ".." are.
bool IsDosShaped(std::string_view name, bool caseTwin);

// How the records of a file are found.
enum class KeyRule : uint8_t {
  // Bare records of at most 12 columns whose name is the file's in lower
  // case (LowerCaseMap): a DOS-shaped name.
  kDosName,
  // Records, quoted or bare, whose whole name folds as the file's does: a
  // long name.
  kFolded,
  // Records, quoted or bare, that spell the whole name exactly: a long name
  // whose directory holds a case twin.
  kExact,
  // None: the name is no text (bytes that are no UTF-8 in a UTF-8 locale).
  kNone,
};

// Which records belong to a file: its rule, and its name in the rule's form
// (lower case, folded, or as spelled; UTF-8).
struct DescKey {
  KeyRule Rule = KeyRule::kNone;
  std::string Name;

  bool operator==(const DescKey&) const = default;
};

struct DescKeyHash {
  std::size_t operator()(const DescKey& key) const;
};

// The key of a file named `name` (text), as IsDosShaped sees it.
DescKey KeyForName(std::string_view name, bool caseTwin);

// The key of a file named `hostName` (bytes in `hostEncoding`): kNone for
// a name that is no text there.
DescKey KeyForHostName(std::string_view hostName, Encoding hostEncoding, bool caseTwin);

// The key under `rule` that a record answers to whose name is `written`
// (text, without its quotes; `quoted`: it stands in double quotes). Nothing
// when no file of that rule owns such a record. A record belongs to the
// file whose key is one of these.
std::optional<DescKey> RecordKey(std::string_view written, bool quoted, KeyRule rule);

// The rules a record is looked up under, in turn.
inline constexpr KeyRule kRecordRules[] = {KeyRule::kDosName, KeyRule::kFolded, KeyRule::kExact};

// Whether a record whose name is `written` (as RecordKey takes it) belongs
// to `key`'s file.
bool RecordNameMatches(std::string_view written, bool quoted, const DescKey& key);

// Whether a new record writes the name `name` (text) in double quotes, as
// other programs write names a DOS listing could not show whole: with a
// blank, a control character or a character code page 437 lacks, or longer
// than 12 columns.
bool NeedsQuotes(std::string_view name);

}  // namespace notix
