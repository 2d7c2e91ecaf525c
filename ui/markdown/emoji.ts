/** The ":name:" shortcodes the Markdown reader turns into emoji. */
export const EMOJI: Readonly<Record<string, string>> = {
  smile: '😀', grin: '😁', joy: '😂', heart: '❤️', fire: '🔥', rocket: '🚀', star: '⭐',
  thumbsup: '👍', thumbsdown: '👎', tada: '🎉', sparkles: '✨', zap: '⚡', boom: '💥',
  bulb: '💡', warning: '⚠️', x: '❌', check: '✅', white_check_mark: '✅',
  heavy_check_mark: '✔️', construction: '🚧', lock: '🔒', key: '🔑', bell: '🔔',
  bookmark: '🔖', link: '🔗', mag: '🔍', gear: '⚙️', tools: '🛠️', hammer: '🔨',
  pencil: '✏️', memo: '📝', books: '📚', book: '📖', newspaper: '📰', calendar: '📅',
  chart: '📊', bar_chart: '📊', computer: '💻', phone: '📱', email: '📧', inbox: '📥',
  package: '📦', folder: '📁', file: '📄', camera: '📷', movie: '🎬', art: '🎨',
  game: '🎮', trophy: '🏆', medal: '🏅', flag: '🚩', wave: '👋', clap: '👏', pray: '🙏',
  muscle: '💪', eyes: '👀', brain: '🧠', bug: '🐛', sunny: '☀️', cloud: '☁️',
  umbrella: '☂️', coffee: '☕', pizza: '🍕', beer: '🍺', cake: '🎂',
};

export function isEmojiName(name: string): boolean {
  return Object.prototype.hasOwnProperty.call(EMOJI, name);
}
