// The browser's storage as the show's folder, for the files the show writes (MIDAS.CFG): before
// the program starts, every file kept in localStorage is put into the in-memory file system, and
// each file written there is copied back when it is closed. Bytes are kept as hex text. Where the
// browser refuses the storage (a private window may), the files live for the visit only.
var VartelioStorage = {
  prefix: 'vartelio:file:',
  // What the page itself makes in the folder before the program starts (the font's folder).
  reserved: ['platform'],

  // The browser's storage, or null where it refuses it.
  store: function () {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  },

  // The prefix's keys in storage, or none where the storage cannot be read.
  keys: function () {
    const store = VartelioStorage.store();
    const keys = [];
    try {
      for (let i = 0; store && i < store.length; i++) {
        const key = store.key(i);
        if (typeof key === 'string' && key.startsWith(VartelioStorage.prefix)) keys.push(key);
      }
    } catch (e) {
      return [];
    }
    return keys;
  },

  forget: function (key) {
    try { VartelioStorage.store().removeItem(key); } catch (e) {}
  },

  // Puts each kept file into the folder. A key whose name is no plain file name there (empty, a
  // path, a folder of the file system such as /dev or /tmp) or whose value is not whole bytes in
  // hex would stop the program's start: it is skipped and forgotten.
  seed: function () {
    for (const key of VartelioStorage.keys()) {
      const name = key.slice(VartelioStorage.prefix.length);
      try {
        const hex = VartelioStorage.store().getItem(key);
        if (name === '' || name === '.' || name === '..' || name.includes('/') || VartelioStorage.reserved.includes(name) || typeof hex !== 'string' ||
            !/^(?:[0-9a-fA-F]{2})*$/.test(hex) || FS.analyzePath('/' + name).exists) {
          throw new Error('not a file the folder can take');
        }
        const bytes = new Uint8Array(hex.length / 2);
        for (let j = 0; j < bytes.length; j++) bytes[j] = parseInt(hex.substr(j * 2, 2), 16);
        FS.writeFile('/' + name, bytes);
      } catch (e) {
        VartelioStorage.forget(key);
      }
    }
  },

  persist: function (path) {
    const name = path.replace(/^\//, '');
    if (name.includes('/')) return;
    const bytes = FS.readFile(path);
    let hex = '';
    for (const b of bytes) hex += b.toString(16).padStart(2, '0');
    try { VartelioStorage.store().setItem(VartelioStorage.prefix + name, hex); } catch (e) {}
  },

  // Once the program runs, a file it closes after writing in its folder is kept, and one it
  // removes is forgotten; what the page itself put there (the module) is not.
  tracking: false,

  watchFiles: function () {
    const close = FS.close;
    FS.close = function (stream) {
      const written = (stream.flags & 3) !== 0; // O_WRONLY or O_RDWR
      const path = stream.path;
      const result = close.apply(this, arguments);
      if (VartelioStorage.tracking && written && path && !path.startsWith('/platform/')) VartelioStorage.persist(path);
      return result;
    };
    const unlink = FS.unlink;
    FS.unlink = function (path) {
      const result = unlink.apply(this, arguments);
      const name = String(path).replace(/^\//, '');
      if (VartelioStorage.tracking && !name.includes('/')) VartelioStorage.forget(VartelioStorage.prefix + name);
      return result;
    };
    // A save is written under a private name and renamed over its own: the file is kept under
    // its new name only.
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      const name = String(from).replace(/^\//, '');
      if (VartelioStorage.tracking && !name.includes('/')) VartelioStorage.forget(VartelioStorage.prefix + name);
      if (VartelioStorage.tracking) VartelioStorage.persist(String(to));
      return result;
    };
  },

  clear: function () {
    for (const key of VartelioStorage.keys()) VartelioStorage.forget(key);
  },

  // Whether a setup is kept (MIDAS.CFG, as DOS names it, in any case).
  hasFile: function (name) {
    const wanted = (VartelioStorage.prefix + name).toLowerCase();
    return VartelioStorage.keys().some((key) => key.toLowerCase() === wanted);
  },
};

Module['preRun'] = (Module['preRun'] || []).concat([function () {
  VartelioStorage.seed();
  VartelioStorage.watchFiles();
}]);
Module['vartelioStorage'] = VartelioStorage;
