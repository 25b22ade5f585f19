ˆês–Ú
second line