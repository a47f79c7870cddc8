# The Python that Debian's python3-openpyxl and python3-matplotlib are installed
# for: /usr/bin/python3 before any other python3 on the PATH.
find_program(BRANTEL_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(BRANTEL_PYTHON3 NAMES python3 REQUIRED)
