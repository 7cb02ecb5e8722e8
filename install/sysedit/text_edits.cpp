// The script's ADDTEXT, RENAME and DELETE items and its RUNATEXIT
// commands. An item that cannot be carried out is skipped without a word,
// but none of them ever loses a file it was not asked to remove.
#include "install/sysedit/text_edits.h"

#include <stdio.h>
#include <string.h>

#include "install/base/lexer.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/sysedit/line_file.h"
#include "install/sysedit/system_file.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/dos.h"

namespace {

// Absolute names: the destination directory, a backslash and a name.
using NameText = Text<256>;

const char kTempName[] = "~0000.tmp";
// Where the old file stands while the new one takes its name.
const char kAsideName[] = "~0001.tmp";

bool ends_with_star(const char* text) {
  size_t n = strlen(text);
  return n && text[n - 1] == '*';
}

// The part of a path after its directory part.
const char* file_part(const char* path) {
  const char* last = strrchr(path, '\\');
  if (last) return last + 1;
  return (path[0] && path[1] == ':') ? path + 2 : path;
}

// ---- ADDTEXT

struct AddTextWork {
  LineText text, file, position;
  NameText path;  // the file, absolute
  bool replace;
  bool searching;  // the position is a search text not found (yet)
  int64_t targetLine;
};

// The first pass: is the text already there, where does it go, how many
// lines are there. false when the item is done with (or cannot be done).
bool survey(AddTextWork& w, int64_t& lineCount) {
  LineReader in{};
  if (!line_open(in, w.path.c_str())) {
    line_close(in);
    // Create only what is not there: an existing file that will not open
    // must not be logged as ours.
    uint16_t attributes;
    if (dos_get_attributes(w.path.c_str(), &attributes) != 2) return false;
    int16_t created = -1;
    if (dos_create(w.path.c_str(), 0, &created) != 0) {
      report_unwritten_file(w.path.c_str());
      return false;
    }
    dos_close(created);
    // Ours from here on, whatever becomes of the item.
    LogLine log;
    log_path_entry(log, LOG_FILE, w.path.c_str());
    append_log_entry(log.c_str());
    if (!line_open(in, w.path.c_str())) {
      line_close(in);
      return false;
    }
  }
  const char* position = w.position.c_str();
  size_t prefix = strlen(position) - (ends_with_star(position) ? 1 : 0);
  bool isPrefix = ends_with_star(position);
  bool already = false;
  lineCount = 0;
  while (line_read(in)) {
    ++lineCount;
    if (same_line(in.line, w.text.c_str())) {
      already = true;
      break;
    }
    if (w.searching) {
      bool match = isPrefix ? same_letters(in.line, position, prefix) : same_line(in.line, position);
      if (match) {
        w.targetLine = w.replace ? lineCount : lineCount + 1;
        w.searching = false;
      }
    }
  }
  bool failed = in.failed;
  line_close(in);
  return !already && !failed;
}

void add_text_item(const AddTextItem& item) {
  AddTextWork w{};
  w.text = item.text;
  w.file = item.file;
  w.position = item.position;
  substitute_variables(w.text.data());
  substitute_variables(w.file.data());
  substitute_variables(w.position.data());
  if (!absolute_name(w.file.c_str(), w.path)) return;
  w.replace = item.replace != 0;
  bool found;
  w.targetLine = parse_number(w.position.c_str(), &found);
  w.searching = w.targetLine == 0;

  // The temporary file lies beside the file, so that putting it in place
  // stays on its drive and in its directory.
  NameText temp, aside;
  directory_part(w.path.c_str(), temp);
  if (same_line(file_part(w.path.c_str()), kTempName) || same_line(file_part(w.path.c_str()), kAsideName)) return;
  aside = temp.c_str();
  if (!temp.append(kTempName) || !aside.append(kAsideName)) return;
  uint16_t attributes;
  bool target = dos_get_attributes(w.path.c_str(), &attributes) == 0;
  bool leftover = dos_get_attributes(temp.c_str(), &attributes) == 0;
  if (!target && leftover) {
    // A run cut off between the two renames of DOS left the old file set
    // aside and the new one whole: that one is the file. A temporary file
    // alone is left as it is, since it may be all there is of the file.
    if (dos_get_attributes(aside.c_str(), &attributes) != 0 || dos_rename(temp.c_str(), w.path.c_str()) != 0) return;
  }
  dos_delete(temp.c_str());
  dos_delete(aside.c_str());

  int64_t lineCount = 0;
  if (!survey(w, lineCount)) return;
  if (!w.searching) {
    if (w.targetLine > lineCount + 1) w.targetLine = lineCount + 1;
    if (w.targetLine < 0) {
      w.targetLine += w.replace ? lineCount + 1 : lineCount + 2;
      if (w.targetLine < 1) w.targetLine = 1;
    }
  }

  LineWriter out{};
  begin_rewrite(w.path.c_str(), temp.c_str(), aside.c_str(), &out);
  if (!line_create(out, temp.c_str())) {
    end_rewrite();
    report_unwritten_file(w.path.c_str());
    return;
  }
  Text<TEXT_LINE_SIZE + 1> textLine;
  textLine = w.text.c_str();
  textLine.append('\n');
  bool inFront = w.replace && ends_with_star(w.text.c_str());
  Text<TEXT_LINE_SIZE> front;
  if (inFront) front.assign(w.text.c_str(), w.text.size() - 1);

  LogLine log;
  auto log_change = [&](const char* oldLine, const char* newFront, const char* newLine) {
    log_edit_begin(log, LOG_ADDTEXT, oldLine, w.path.c_str());
    log_edit_finish(log, newLine, newFront);
  };
  LineReader in{};
  line_open(in, w.path.c_str());
  bool placed = false, lastBreak = true;
  for (int64_t i = 1; i <= lineCount && line_read(in); ++i) {
    if (!w.searching && i == w.targetLine) {
      placed = true;
      if (inFront) {
        line_write(out, front.c_str());
        line_write(out, in.line, in.length);
        log_change(in.line, front.c_str(), in.line);
      } else if (w.replace) {
        line_write(out, textLine.c_str());
        log_change(in.line, "", w.text.c_str());
      } else {
        if (i > 1 && !lastBreak) line_write(out, "\n");
        line_write(out, textLine.c_str());
        line_write(out, in.line, in.length);
        log_change("", "", w.text.c_str());
      }
    } else {
      line_write(out, in.line, in.length);
    }
    lastBreak = has_line_break(in.line, in.length);
  }
  bool readFailed = in.failed;
  line_close(in);
  // A line that is not there (not found, or past the end) gets the text at
  // the end, REPLACE or not; only a text meant to go in front of a line
  // has nothing to go with.
  if (!placed && !inFront) {
    if (!lastBreak) line_write(out, "\n");
    line_write(out, textLine.c_str());
    log_change("", "", w.text.c_str());
    placed = true;
  }
  // The new file is whole on the disk before it takes the old one's name,
  // and the old one keeps a name of its own until then.
  bool written = line_finish(out);
  if (!written || readFailed || !placed || dos_replace(temp.c_str(), w.path.c_str(), aside.c_str()) != 0) {
    end_rewrite();
    dos_delete(temp.c_str());
    if (placed && !readFailed) report_unwritten_file(w.path.c_str());
    return;
  }
  end_rewrite();
  dos_delete(aside.c_str());
  append_log_entry(log.c_str());
}

// ---- RENAME

// Moves an existing target out of the way under a free temporary name in
// its own directory.
bool set_aside(const char* target, NameText& aside) {
  NameText dir;
  directory_part(target, dir);
  for (int i = 0; i < 100; ++i) {
    char name[16];
    snprintf(name, sizeof name, "~REN%04d.TMP", i);
    aside = dir.c_str();
    if (!aside.append(name)) return false;
    uint16_t attributes;
    int err = dos_get_attributes(aside.c_str(), &attributes);
    if (err == 0) continue;
    return err == 2 && dos_rename(target, aside.c_str()) == 0;
  }
  return false;
}

// The target is replaced, but only once the rename can be made: a target
// that is in the way is set aside and put back if the rename still fails
// (the source is missing, on another drive, or is the target itself).
void single_rename(const char* source, const char* target) {
  int err = dos_rename(source, target);
  uint16_t attributes;
  if (err != 0 && dos_get_attributes(target, &attributes) == 0 &&
      !(attributes & (DOS_ATTR_DIRECTORY | DOS_ATTR_VOLUME | DOS_ATTR_READONLY))) {
    NameText aside;
    if (set_aside(target, aside)) {
      err = dos_rename(source, target);
      if (err == 0) dos_delete(aside.c_str());
      else dos_rename(aside.c_str(), target);
    }
  }
  if (err != 0) return;
  LogLine log;
  log_rename_entry(log, target, source);
  append_log_entry(log.c_str());
}

enum RenameMode { WHOLE_NAMES, NEW_EXTENSION, NEW_BASE_NAME };

void rename_item(RenameItem& item) {
  substitute_variables(item.oldName.data());
  substitute_variables(item.newName.data());
  Place place;
  remember_place(place);
  NameText oldName, newName;
  if (!absolute_name(item.oldName.c_str(), oldName) || !absolute_name(item.newName.c_str(), newName)) return;

  NameText targetDir;
  const char* last = strrchr(newName.c_str(), '\\');
  if (last) {
    targetDir.assign(newName.c_str(), size_t(last - newName.c_str()));
    // Never create the directories of a path cut short.
    if (targetDir.size() >= PATH_SIZE) return;
    make_directory_path(targetDir.c_str());
    size_t n = targetDir.size();
    if (n == 0 || targetDir[n - 1] != '\\') targetDir.append('\\');
    return_to_place(place);
  } else if (newName[0] && newName[1] == ':') {
    targetDir.assign(newName.c_str(), 2);
  }

  const char* star = strchr(oldName.c_str(), '*');
  if (!star) {
    single_rename(oldName.c_str(), newName.c_str());
    return;
  }
  RenameMode mode = star[1] != '.' ? NEW_BASE_NAME : star[2] == '*' ? WHOLE_NAMES : NEW_EXTENSION;
  const char* newFile = file_part(newName.c_str());
  const char* newDot = strrchr(newFile, '.');
  NameText newBase, newExtension;
  newBase.assign(newFile, newDot ? size_t(newDot - newFile) : strlen(newFile));
  if (newDot) newExtension = newDot;
  NameText oldDir;
  directory_part(oldName.c_str(), oldDir);

  DosFind find;
  for (int err = dos_find_first(oldName.c_str(), 0, &find); err == 0; err = dos_find_next(&find)) {
    const char* name = find.name;
    const char* dot = strrchr(name, '.');
    NameText source, target;
    source = oldDir.c_str();
    source.append(name);
    target = targetDir.c_str();
    switch (mode) {
      case WHOLE_NAMES: target.append(name); break;
      case NEW_EXTENSION:
        target.append(name, dot ? size_t(dot - name) : strlen(name));
        target.append(newExtension.c_str());
        break;
      case NEW_BASE_NAME:
        target.append(newBase.c_str());
        if (dot) target.append(dot);
        break;
    }
    single_rename(source.c_str(), target.c_str());
  }
  return_to_place(place);
}

// ---- DELETE

void delete_file(const char* path) {
  if (dos_delete(path) == 0) return;
  uint16_t attributes;
  if (dos_get_attributes(path, &attributes) != 0 || (attributes & (DOS_ATTR_DIRECTORY | DOS_ATTR_VOLUME))) return;
  if (dos_set_attributes(path, 0) == 0) dos_delete(path);
}

void delete_item(const char* text) {
  InstallState& s = g_state;
  s.scratchText = text;
  substitute_variables(s.scratchText.data());
  // No name (DELETE "", or an empty answer) names no file; made absolute it
  // would stand for the destination directory.
  if (s.scratchText.empty()) return;
  NameText path;
  if (!absolute_name(s.scratchText.c_str(), path)) return;
  if (!strchr(path.c_str(), '*') && !strchr(path.c_str(), '?')) {
    delete_file(path.c_str());
    return;
  }
  NameText dir;
  directory_part(path.c_str(), dir);
  DosFind find;
  const uint16_t everyFile = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;
  for (int err = dos_find_first(path.c_str(), everyFile, &find); err == 0; err = dos_find_next(&find)) {
    NameText one;
    one = dir.c_str();
    if (one.append(find.name)) delete_file(one.c_str());
  }
}

}  // namespace

void apply_addtext() {
  for (AddTextItem* item = g_state.addTextList; item; item = item->next) add_text_item(*item);
}

void apply_renames() {
  for (RenameItem* item = g_state.renameList; item; item = item->next) rename_item(*item);
}

void apply_deletes() {
  for (TextNode* node = g_state.deleteList; node; node = node->next) delete_item(node->text);
}

void run_exit_commands() {
  InstallState& s = g_state;
  dos_run_command("cls");
  for (TextNode* node = s.runAtExitList; node; node = node->next) {
    s.scratchText = node->text;
    substitute_variables(s.scratchText.data());
    dos_run_command(s.scratchText.c_str());
  }
}
