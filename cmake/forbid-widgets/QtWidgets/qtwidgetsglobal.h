#error "Qt Widgets may not be used in src/core or src/office: put window code in src/ui"
