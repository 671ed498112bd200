"""What the simulator's tests share: its plain-Python transcription and the draws beside randint."""
