// find and export: the files a selection takes, for people, as JSON lines,
// as CSV, or as a database file for dornavik (exportdir.cc).
#include <cstdio>

#include "host/host.h"
#include "shelf/exportdir.h"
#include "shelf/query.h"

namespace shelf {

namespace {

enum class Form { human, json, csv, dir };

// Writes every selected record in form to out; the count in *matched.
int writeall(Store& store, const Filters& filters, Form form, Output& out, size_t& matched) {
  std::string buf, message;
  bool utf8 = platform::utf8host();
  matched = 0;
  if (form == Form::csv) csvheader(buf);
  bool ok = select(
      store, filters,
      [&](const Record& r) {
        matched++;
        if (form == Form::json)
          jsonline(buf, r);
        else if (form == Form::csv)
          csvrow(buf, r);
        else
          humanline(buf, r, utf8);
        return out.write(buf);
      },
      message);
  if (!ok) {
    complain(message);
    return kNothingDone;
  }
  out.write(buf, true);
  if (!out.close(message)) {
    complain(message);
    return kNothingDone;
  }
  return kAllDone;
}

}  // namespace

int runfind(const Invocation& inv) {
  Filters filters;
  std::string message;
  bool json = false;
  if (!readselection(inv.args, filters, message, [&](const std::vector<std::string>& a, size_t& i) {
        if (a[i] != "--json") return Took::no;
        json = true;
        return Took::yes;
      })) {
    complain(message + " (dornavik-shelf help find)");
    return kNothingDone;
  }
  auto store = openshelf(inv, Access::read);
  if (!store) return kNothingDone;
  Output out;
  out.open("", message);
  size_t matched = 0;
  int status = writeall(*store, filters, json ? Form::json : Form::human, out, matched);
  if (status != kAllDone) return status;
  return matched ? 0 : 1;
}

int runexport(const Invocation& inv) {
  Filters filters;
  std::string message, format, outname;
  if (!readselection(inv.args, filters, message, [&](const std::vector<std::string>& a, size_t& i) {
        if (optionvalue(a, i, "--format", format, message) ||
            optionvalue(a, i, "--out", outname, message)) {
          return message.empty() ? Took::yes : Took::bad;
        }
        return Took::no;
      })) {
    complain(message + " (dornavik-shelf help export)");
    return kNothingDone;
  }
  Form form;
  if (format == "csv")
    form = Form::csv;
  else if (format == "json")
    form = Form::json;
  else if (format == "dir")
    form = Form::dir;
  else {
    complain(format.empty() ? "export needs --format csv, json or dir"
                            : "unknown export format " + format + " (csv, json or dir)");
    return kNothingDone;
  }
  auto store = openshelf(inv, Access::read);
  if (!store) return kNothingDone;
  Output out;
  if (!out.open(outname, message)) {
    complain(message);
    return kNothingDone;
  }
  if (form == Form::dir) return exportdir(*store, filters, out);
  size_t matched = 0;
  return writeall(*store, filters, form, out, matched);
}

}  // namespace shelf
