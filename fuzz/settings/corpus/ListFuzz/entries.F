C:\Ã·½Ä\•\.txt
/home/user/“ú–{Œê.txt

/tmp/a b.txt
