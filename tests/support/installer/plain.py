"""Plain-Python transcription of the installer's operations: the oracle that
the native module is compared with. It rewrites files in place, as the
operations' text describes, without the all-or-nothing rewrite."""


def _insert(file_path, code_to_add, target_line, following, joins_anchor):
    try:
        with open(file_path, "r") as file:
            lines = file.readlines()
        new_lines = []
        found = False
        for i, line in enumerate(lines):
            new_lines.append(line)
            if not found and target_line in line:
                if joins_anchor:
                    if line.endswith("\n"):
                        new_lines[-1] = line.rstrip("\n")
                elif i + 1 < len(lines):
                    for k in range(1, following + 1):
                        new_lines.append(lines[i + k])
                new_lines.append(code_to_add)
                found = True
        if found:
            with open(file_path, "w") as file:
                file.writelines(new_lines)
        else:
            print(f"Target line '{target_line}' not found in file. Code not added.")
    except Exception as e:
        print(f"An error occurred: {e}")


def add_code_after_line(file_path, code_to_add, target_line):
    _insert(file_path, code_to_add, target_line, 0, True)


def add_code_after_two_lines(file_path, code_to_add, target_line):
    _insert(file_path, code_to_add, target_line, 1, False)


def add_code_after_three_lines(file_path, code_to_add, target_line):
    _insert(file_path, code_to_add, target_line, 3, False)


def _delete(file_path, start_markers, opening, closing):
    with open(file_path, "r") as file:
        lines = file.readlines()
    new_lines = []
    in_block = False
    depth = 0
    for line in lines:
        for marker in start_markers:
            if marker in line:
                in_block = True
                depth = 0
                break
        if in_block:
            depth += line.count(opening) - line.count(closing)
            if depth <= 0:
                in_block = False
            continue
        new_lines.append(line)
    with open(file_path, "w") as file:
        file.writelines(new_lines)


def delete_blocks_from_html_file(file_path, start_markers):
    _delete(file_path, start_markers, "<div", "</div>")


def delete_blocks_from_js_file(file_path, start_markers):
    _delete(file_path, start_markers, "{", "}")
