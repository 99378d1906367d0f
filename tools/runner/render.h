// Printing a document through the application-side GDI of the stand-in: a
// printer DC with the job's DEVMODE, one document, a page per page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "vplat/windows.h"

namespace runner {

// Called before each page is printed (1-based page, page count).
using Progress = std::function<void(std::size_t page, std::size_t pages)>;
// Told what prints otherwise than the document asks, though it prints (a
// font face the machine does not have).
using Warning = std::function<void(const std::string& text)>;

// Told the spool job's id as soon as the job starts; false with why stops
// the job.
using Started = std::function<bool(DWORD job, std::string& error)>;

// Prints the document on the printer, reading each page as it comes to it;
// answers the spool job's id, or nullopt with a message naming the page and
// item that failed. A fault of the document itself (a page that cannot be
// read, a picture file that cannot) abandons the job with its message and
// sets `document_fault`; nothing stays in the spool.
std::optional<DWORD> print_document(const Document& doc, const std::string& printer,
                                    const std::vector<std::uint8_t>& devmode, const Progress& progress,
                                    std::string& error, bool* document_fault = nullptr,
                                    const Warning& warning = nullptr, const Started& started = nullptr);

}  // namespace runner
