// One language's texts from the files of every subsystem of the client (client/<subsystem>/locales/<lng>.json):
// the trees are merged key by key; a text given by two subsystems, or a key that is a text in one subsystem
// and a group in another, is refused with both file names.

export type TextTree = { [key: string]: string | TextTree };

export interface LocaleSource {
  file: string;
  texts: TextTree;
}

function mergeInto(into: TextTree, from: TextTree, owners: Map<string, string>, file: string, prefix: string): void {
  for (const [key, value] of Object.entries(from)) {
    const name = prefix ? `${prefix}.${key}` : key;
    const have = into[key];
    if (have === undefined) {
      into[key] = typeof value === 'string' ? value : mergeGroup(value, owners, file, name);
      owners.set(name, file);
    } else if (typeof have !== 'string' && typeof value !== 'string') {
      mergeInto(have, value, owners, file, name);
    } else {
      throw new Error(`the text "${name}" is given by ${owners.get(name) ?? 'another file'} and by ${file}`);
    }
  }
}

function mergeGroup(group: TextTree, owners: Map<string, string>, file: string, prefix: string): TextTree {
  const copy: TextTree = {};
  mergeInto(copy, group, owners, file, prefix);
  return copy;
}

export function mergeLocales(sources: readonly LocaleSource[]): TextTree {
  const merged: TextTree = {};
  const owners = new Map<string, string>();
  for (const source of sources) mergeInto(merged, source.texts, owners, source.file, '');
  return merged;
}
