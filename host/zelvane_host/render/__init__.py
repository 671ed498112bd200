"""What the commands show: their results in words, tables and plots."""
