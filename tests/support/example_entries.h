#pragma once
// The four entries of the listing's worked example, in directory `dir` of
// `tree`: README.TXT of 123 bytes from 31 December 93, 14:05; the directory
// DOCS from 5 January 94, 09:30; LETTER.DOC of 512 bytes from 7 March 94,
// 00:10; and SETUP.EXE of 0 bytes from 1 January 80, 12:00.

#include <string>

#include "support/temp_tree.h"

namespace notix {

inline void MakeExampleEntries(const TempTree& tree, const std::string& dir) {
  tree.File(dir + "/README.TXT", std::string(123, 'r'));
  tree.Touch(dir + "/README.TXT", 1993, 12, 31, 14, 5);
  tree.File(dir + "/LETTER.DOC", std::string(512, 'l'));
  tree.Touch(dir + "/LETTER.DOC", 1994, 3, 7, 0, 10);
  tree.File(dir + "/SETUP.EXE", "");
  tree.Touch(dir + "/SETUP.EXE", 1980, 1, 1, 12, 0);
  tree.Dir(dir + "/DOCS");
  tree.Touch(dir + "/DOCS", 1994, 1, 5, 9, 30);
}

}  // namespace notix
