// Texts from an application or a user (document, job and user names, fax
// numbers, owner and account texts) as both drivers put them into PJL lines
// and quoted PJL strings: such a text must not end the line or the string it
// stands in, nor start a command of its own.
#pragma once

#include <string>

// Every control character (0x00-0x1F, 0x7F) becomes a space and a double
// quote a single quote; with `single_quotes_too`, both kinds of quote become
// spaces. The length stays the same. The byte form works on ANSI and UTF-8
// texts alike: none of these bytes is ever the second byte of a double-byte
// character.
void NeutralisePjlText(std::u16string& text, bool single_quotes_too = false);
void NeutralisePjlText(std::string& text, bool single_quotes_too = false);
